// Number reading for the text formats, exactly as the C library's atoi and
// atof read a token (leading white space, '+', hexadecimal and special
// reals, garbage after the number, out-of-range values), but fast on the
// plain decimal numbers that the files hold.
#pragma once

#include <cstddef>
#include <cstring>

// atoi(text): the int that strtol(text, 0, 10) gives, converted to int.
int ReadInt(const char* text);
// atof(text): the double that strtod(text, 0) gives. The length, when
// known, saves a strlen; the text must end with a zero byte at or before
// text[length].
double ReadReal(const char* text, size_t length);
inline double ReadReal(const char* text) { return ReadReal(text, std::strlen(text)); }
// atof(text) converted to float.
inline float ReadFloat(const char* text) { return static_cast<float>(ReadReal(text)); }
inline float ReadFloat(const char* text, size_t length) { return static_cast<float>(ReadReal(text, length)); }
