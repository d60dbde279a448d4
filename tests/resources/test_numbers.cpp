// The number reader gives exactly what atoi and atof give: on a table of
// awkward tokens, and bit for bit on many random plain numbers.
#include "resources/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace
{
// Comparing representations rather than values keeps 0.0 and -0.0 apart, which == would call
// equal.
uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// NaNs compare by their sign and being NaN; everything else by its bits.
void ExpectSameReal(const char* text)
{
    const double want = std::atof(text), got = ReadReal(text);
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(want)) << text;
    else
        EXPECT_EQ(Bits(got), Bits(want)) << '"' << text << "\" gives " << got << ", atof " << want;
    // The expected float is the atof double narrowed, so ReadFloat must round the way that cast
    // does. For 3.4028235677973366e38, halfway past the largest float, the cast gives infinity.
    const float wantF = static_cast<float>(want), gotF = ReadFloat(text);
    // A NaN is left out because the byte comparison below would also compare its payload.
    if (!std::isnan(wantF))
    {
        EXPECT_EQ(std::memcmp(&wantF, &gotF, sizeof wantF), 0) << text;
    }
}
}  // namespace

TEST(Numbers, AwkwardTokensReadAsTheCLibraryReadsThem)
{
    // "\x80" "5" is split because a hex escape takes every hex digit that follows, so "\x805"
    // would be one escape.
    static const char* const kTokens[] = {
        "0", "-0", "+0", "7", "-7", "+7", "007", "-007", "12abc", "abc", "", "-", "+", ".", "-.", "e5",
        "1.5", "-1.5", "+1.5", ".5", "-.5", "5.", "5.e3", "1e5", "1E5", "1e+5", "1e-5", "1e", "1e+", "1.5e-x",
        "0x10", "-0x1p3", "0X1.8p1", "0x", "inf", "-inf", "INFINITY", "nan", "-nan", "nan(123)", "\v3.5", "\f-2",
        "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072014e-308", "1.00000005960464477539",
        "0.1000000000000000055511151231257827021181583404541015625", "3.4028235677973366e38", "123456789",
        "999999999", "1234567890", "2147483647", "-2147483648", "2147483648", "-2147483649",
        "99999999999999999999", "-99999999999999999999", "00000000000000000000042", "1,5", "1.5.6", "--1",
        "-+1", "1-2", "\xff", "\x80" "5", "3046.875", "-0.0", "-0.", "123456789012345", ".123456789012345",
        "1234567890123456", "0.000000000000001", "9007199254740993", "899999999999999.9", "0.30000000000000004"};
    for (const char* t : kTokens)
    {
        SCOPED_TRACE(t);
        EXPECT_EQ(ReadInt(t), std::atoi(t));
        ExpectSameReal(t);
    }
}

TEST(Numbers, RandomPlainNumbersMatchBitForBit)
{
    // The fixed seed repeats the same sequence each run, so a failure can be reproduced.
    std::mt19937_64 rng(20240101u);
    char text[64];
    for (int i = 0; i < 200000; ++i)
    {
        const uint64_t r = rng();
        switch (i % 4)
        {
        case 0:  // fixed point, as the files write positions and coordinates
            // The top 53 bits of r give a fraction in [0, 1), shifted to [-0.5, 0.5) and scaled by
            // 1 to 10^6. With no decimals, -0.3 prints as "-0", so signed zeros turn up too.
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(r % 10),
                          (static_cast<double>(r >> 11) / (1ull << 53) - 0.5) * std::pow(10.0, static_cast<double>(r % 7)));
            break;
        case 1:  // any double, shortest and longest forms
            {
                double d;
                uint64_t b = r;
                std::memcpy(&d, &b, sizeof d);
                // Infinities and NaNs have no plain digits to print; the token table covers them.
                if (!std::isfinite(d))
                    d = 1.0;
                std::snprintf(text, sizeof text, i % 8 == 1 ? "%.17g" : "%.9g", d);
            }
            break;
        case 2:  // integers of every size
            // The shift of 0 to 62 bits keeps the sign and leaves from 64 down to 2 significant
            // bits, so many values lie outside int.
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(r) >> (r % 63));
            break;
        default:  // halfway cases between two floats
            {
                const float f = static_cast<float>(static_cast<double>(r % 100000000) / 1000.0);
                // A midpoint of neighbouring floats needs one bit more than a float has, so a
                // double holds it exactly.
                const double half = (static_cast<double>(f) + static_cast<double>(std::nextafterf(f, 1e30f))) / 2;
                std::snprintf(text, sizeof text, "%.20g", half);
            }
            break;
        }
        // ASSERT stops at the first mismatch instead of reporting thousands. Fractions go through
        // ReadInt as well: "12.5" must give 12.
        ASSERT_EQ(ReadInt(text), std::atoi(text)) << text;
        const double want = std::atof(text), got = ReadReal(text);
        ASSERT_EQ(Bits(got), Bits(want)) << text;
    }
}
