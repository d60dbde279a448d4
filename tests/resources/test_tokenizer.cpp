// The text tokenizer: separators, token limits, odd bytes and the end of text.
#include "resources/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Every token of a text until GetToken first fails.
template <unsigned N = 256u>
std::vector<std::string> Tokens(const std::string& text)
{
    TSimpleTokenizer<N> tok(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
    std::vector<std::string> out;
    while (tok.GetToken())
        out.push_back(tok.Token());
    return out;
}

using List = std::vector<std::string>;

struct Case
{
    const char* name;
    std::string text;
    List tokens;
};

TEST(Tokenizer, SplitsOnExactlyFourSeparators)
{
    const Case cases[] = {
        {"empty", "", {}},
        {"separators only", " \t\r\n  \r\n", {}},
        {"two words", "a b", {"a", "b"}},
        {"leading separators", "\r\n\tx", {"x"}},
        {"crlf line ends", "a\r\nb\r\n", {"a", "b"}},
        {"lf line ends", "a\nb\n", {"a", "b"}},
        {"token at end of text", "abc def", {"abc", "def"}},
        {"braces glued to text", "{x}", {"{x}"}},
        {"keyword before brace", "vertices{ 1 }", {"vertices{", "1", "}"}},
        {"spaced braces", "mesh {\n 1.5 -2\n}", {"mesh", "{", "1.5", "-2", "}"}},
        {"punctuation and high bytes", "\xff,\x01\x7f;\x0b\x0c", {"\xff,\x01\x7f;\x0b\x0c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.name;
}

TEST(Tokenizer, NullDataFailsAtOnce)
{
    TSimpleTokenizer<256u> tok(nullptr, 100);
    EXPECT_FALSE(tok.GetToken());
    TSimpleTokenizer<256u> unset;
    EXPECT_FALSE(unset.GetToken());
}

TEST(Tokenizer, ZeroByteCutsTextButIsConsumed)
{
    const std::string text("ab\0cd ef", 8);
    EXPECT_EQ(Tokens(text), (List{"ab", "ef"}));
}

TEST(Tokenizer, LongestTokenIsBufferMinusOne)
{
    const std::string max(255, 'a');
    EXPECT_EQ(Tokens(max), List{max});
    EXPECT_EQ(Tokens("x " + max + "\n"), (List{"x", max}));

    // 256 bytes no longer fit; the byte that overflowed stays consumed and a
    // further call goes on with the rest of the run as a new token.
    const std::string text(300, 'a');
    const std::string all = text + " z";
    TSimpleTokenizer<256u> tok(reinterpret_cast<const unsigned char*>(all.data()), static_cast<uint32_t>(all.size()));
    EXPECT_FALSE(tok.GetToken());
    EXPECT_EQ(tok.Position(), 256u);
    ASSERT_TRUE(tok.GetToken());
    EXPECT_EQ(std::string(tok.Token()), std::string(44, 'a'));
    ASSERT_TRUE(tok.GetToken());
    EXPECT_STREQ(tok.Token(), "z");
    EXPECT_FALSE(tok.GetToken());

    // The limit follows the template parameter.
    EXPECT_EQ(Tokens<4u>("abc def"), (List{"abc", "def"}));
    EXPECT_EQ(Tokens<4u>("abc defg hi"), List{"abc"});
}

TEST(Tokenizer, EndOfTextKeepsLastTokenAndSetRestarts)
{
    const std::string text = "one two\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    TSimpleTokenizer<256u> tok(bytes, static_cast<uint32_t>(text.size()));
    ASSERT_TRUE(tok.GetToken());
    ASSERT_TRUE(tok.GetToken());
    EXPECT_EQ(tok.Position(), 8u);  // the line feed after "two" went with it
    EXPECT_FALSE(tok.GetToken());
    EXPECT_STREQ(tok.Token(), "two");

    // Only `size` bytes are read, even when more follow in memory.
    tok.Set(bytes, 5);
    ASSERT_TRUE(tok.GetToken());
    EXPECT_STREQ(tok.Token(), "one");
    ASSERT_TRUE(tok.GetToken());
    EXPECT_STREQ(tok.Token(), "t");
    EXPECT_FALSE(tok.GetToken());
}
}  // namespace
