// The plain forms ("-12", "3.25", "-1.5e-3") are read with std::from_chars,
// which rounds correctly like glibc's strtod; everything else (white space,
// '+', "0x", an error or a value out of range) goes to strtol / strtod
// themselves, so that the result is always theirs. Short decimals without an
// exponent, the bulk of the files, take a shorter way still: with at most 15
// digits both the digits and the power of ten are exact doubles, so one
// division rounds correctly, as strtod does.
#include "resources/Numbers.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// [-]digits[.digits] of at most 15 digits in all, ending in anything but
// an exponent; false when the text is not of that form.
bool ReadShortDecimal(const char* p, double& value)
{
    const bool negative = *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    for (; IsDigit(*p); ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (*p == '.')
        for (++p; IsDigit(*p); ++p, ++digits, ++fraction)
            mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    if (digits == 0 || digits > 15 || *p == 'e' || *p == 'E')
        return false;
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}
}  // namespace

int ReadInt(const char* text)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Up to nine digits cannot overflow; a digit must follow the sign.
    int value = 0, digits = 0;
    for (; digits < 9 && IsDigit(p[digits]); ++digits)
        value = value * 10 + (p[digits] - '0');
    if (digits == 0 || IsDigit(p[digits]))
        return static_cast<int>(std::strtol(text, nullptr, 10));
    return negative ? -value : value;
}

double ReadReal(const char* text, size_t length)
{
    const char* p = text;
    if (*p == '-')
        ++p;
    // from_chars knows no leading white space or '+', and reads "0x1p3" as 0.
    const bool plain = IsDigit(*p) || *p == '.';
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (plain && !hex)
    {
        double value = 0;
        if (ReadShortDecimal(text, value))
            return value;
        const std::from_chars_result r = std::from_chars(text, text + length, value);
        if (r.ec == std::errc())
            return value;
    }
    return std::strtod(text, nullptr);
}
