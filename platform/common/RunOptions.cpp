// Window ids as X tools print them, for -window-id and $XSCREENSAVER_WINDOW.
#include "platform/common/RunOptions.h"

#include <cerrno>
#include <cstdlib>

bool ParseWindowNumber(const char* text, unsigned long& value)
{
    // strtoull takes a sign and would wrap "-1" to a huge number, so signs are refused here and
    // again after "0x".
    if (!text || !*text || *text == '-' || *text == '+')
        return false;
    // Never base 0, which would read "010" as octal 8 instead of 10.
    int base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        text += 2;
        base = 16;
        if (!*text || *text == '-' || *text == '+')
            return false;
    }
    // strtoull sets errno on overflow but never clears it.
    errno = 0;
    char* end = nullptr;
    unsigned long long number = std::strtoull(text, &end, base);
    if (errno || end == text || *end || number > 0xFFFFFFFFull)
        return false;
    value = static_cast<unsigned long>(number);
    return true;
}

unsigned long ParseWindowId(const char* text)
{
    unsigned long value = 0;
    return ParseWindowNumber(text, value) ? value : 0;
}

