// The plain forms ("-12", "3.25", "-1.5e-3") are read with std::from_chars,
// which rounds correctly like glibc's strtod; everything else (white space,
// '+', "0x", an error or a value out of range) goes to strtol / strtod
// themselves, so that the result is always theirs.
#include "resources/Numbers.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int ReadInt(const char* text)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Up to nine digits cannot overflow; a digit must follow the sign.
    int value = 0, digits = 0;
    while (IsDigit(p[digits]) && digits < 10)
        value = value * 10 + (p[digits] - '0'), ++digits;
    if (digits == 0 || digits == 10)
        return static_cast<int>(std::strtol(text, nullptr, 10));
    return negative ? -value : value;
}

double ReadReal(const char* text)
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
        const std::from_chars_result r = std::from_chars(text, text + std::strlen(text), value);
        if (r.ec == std::errc())
            return value;
    }
    return std::strtod(text, nullptr);
}
