// The idle delay: durations of the command line and the stored minutes.
#include "daemon/IdleDelay.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool ParseIdleDuration(const char* text, int& seconds)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (errno)
        return false;
    long unit = 60;  // plain numbers are minutes, as in the settings sheet
    if (*end == 's')
        unit = 1;
    if (*end == 's' || *end == 'm')
        ++end;
    if (*end || number > kIdleSecondsMax)
        return false;
    const long total = number * unit;
    if (total < kIdleSecondsMin || total > kIdleSecondsMax)
        return false;
    seconds = static_cast<int>(total);
    return true;
}

int IdleDelaySeconds(const SCONFIG& config, const SSettingOverrides& overrides)
{
    for (size_t i = 0; i < g_nSettings; ++i)
        if (g_Settings[i].m_pField == &SCONFIG::m_nStartAfter)
            return overrides.IsSet(i) ? overrides.m_nValue[i] : config.m_nStartAfter * 60;
    return config.m_nStartAfter * 60;
}
