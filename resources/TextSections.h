// Reading the sections of the text formats (terrain, model, sequence): the
// tokenizer they share and the steps every loader takes, a keyword in any
// letter case, "{" after a section keyword, an entry that begins with "}"
// closing the section, and numbers read as atoi and atof read them
// (resources/Numbers.h). Each step that takes a token is false when the data
// ends there.
#pragma once

#include "resources/Numbers.h"
#include "resources/Tokenizer.h"

#include <strings.h>

namespace textsections
{
typedef TSimpleTokenizer<256u> TTokenizer;

inline bool IsKeyword(const TTokenizer& tok, const char* keyword)
{
    return strcasecmp(tok.Token(), keyword) == 0;
}

// A brace has no letter case: the token is the brace alone.
inline bool IsBrace(const TTokenizer& tok, char brace)
{
    return tok.Token()[0] == brace && tok.Token()[1] == 0;
}

inline float TokenFloat(const TTokenizer& tok)
{
    return ReadFloat(tok.Token(), tok.Length());
}

// The next token of an entry as a number.
inline bool NextInt(TTokenizer& tok, int& value)
{
    if (!tok.GetToken())
        return false;
    value = ReadInt(tok.Token());
    return true;
}

inline bool NextFloat(TTokenizer& tok, float& value)
{
    if (!tok.GetToken())
        return false;
    value = TokenFloat(tok);
    return true;
}

// After a section keyword: the token "{" must follow.
inline bool OpenSection(TTokenizer& tok)
{
    return tok.GetToken() && IsBrace(tok, '{');
}

// Takes the first token of the next entry; closed is set on "}".
inline bool NextEntry(TTokenizer& tok, bool& closed)
{
    if (!tok.GetToken())
        return false;
    closed = IsBrace(tok, '}');
    return true;
}
}  // namespace textsections
