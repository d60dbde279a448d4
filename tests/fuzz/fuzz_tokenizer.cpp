// The tokenizer over any bytes: tokens hold no separator, fit the buffer,
// and the position only grows and never passes the end. A tiny instance
// reaches the too-long path with short inputs.
#include "FuzzSupport.h"
#include "resources/Tokenizer.h"

namespace
{
template <unsigned N>
void Walk(const uint8_t* data, size_t size)
{
    TSimpleTokenizer<N> tok(data, static_cast<uint32_t>(size));
    uint32_t last = 0;
    while (tok.GetToken())
    {
        const char* token = tok.Token();
        const size_t length = std::strlen(token);
        FUZZ_CHECK(length < N);
        for (size_t i = 0; i < length; ++i)
            FUZZ_CHECK(token[i] != ' ' && token[i] != '\t' && token[i] != '\n' && token[i] != '\r');
        FUZZ_CHECK(tok.Position() > last && tok.Position() <= size);
        last = tok.Position();
    }
    FUZZ_CHECK(tok.Position() >= last && tok.Position() <= size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Walk<256u>(data, size);
    Walk<4u>(data, size);
    return 0;
}
