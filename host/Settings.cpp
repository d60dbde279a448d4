// The settings table.
#include "host/Settings.h"

// Ties each setting's store key, record field, option and range together for code that walks the
// table by index. SSettingOverrides uses the same index, so a row's position matters there too.
// The first two rows leave out the last member, which makes it false.
const SSetting g_Settings[] = {
    {"SoundVolume", &SCONFIG::m_nSoundVolume, kSettingInteger, "volume", nullptr, 0, 100, "Volume",
     "sound volume in percent, 0 to 100"},
    {"EnableSounds", &SCONFIG::m_nEnableSounds, kSettingFlag, "sound", "no-sound", 0, 1, "Play sounds",
     "play the flock's sounds (main display only)"},
    {"BatteryFrameRate", &SCONFIG::m_nBatteryFrameRate, kSettingInteger, "battery-fps", nullptr, 1, 60,
     "Frame rate on battery", "at most N frames a second on battery (1 to 60, default 15)", true},
    {"StartAfter", &SCONFIG::m_nStartAfter, kSettingMinutes, "idle-after", nullptr, 1, 120, "Start after",
     "how long without input before --daemon starts the saver:\n"
     "90s, 5m or minutes (stored: 1 to 120 minutes, default 10)",
     true},
};
// Other files see the array without its size, so the count is taken here.
const size_t g_nSettings = sizeof(g_Settings) / sizeof(g_Settings[0]);

static_assert(sizeof(g_Settings) / sizeof(g_Settings[0]) <= SSettingOverrides::kMax, "too many settings");
