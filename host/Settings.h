// The one table of user settings. It feeds the preferences store (keys),
// the command line (options) and the settings dialog (labels, ranges).
#pragma once

#include "core/Config.h"

#include <cstddef>

enum ESettingKind
{
    kSettingFlag,     // on or off: --name / --no-name
    kSettingInteger,  // a number in [m_nMin, m_nMax]: --name N
    // Minutes in [m_nMin, m_nMax] in the store and the sheet; the option
    // takes a duration ("90s", "5m" or plain minutes) and overrides it in
    // seconds, so Apply leaves the record's minutes alone.
    kSettingMinutes,
};

struct SSetting
{
    const char* m_pKey;         // preferences key
    int SCONFIG::*m_pField;     // field of the settings record
    ESettingKind m_nKind;
    const char* m_pOption;      // long option name
    const char* m_pNegOption;   // long option that turns a flag off, or null
    int m_nMin;
    int m_nMax;
    const char* m_pLabel;       // the dialog's label
    const char* m_pHelp;        // one line for --help
    // An absent key keeps the record's default; otherwise it reads as 0
    // (so a store with a volume but no "EnableSounds" means sounds off).
    bool m_bDefaultWhenAbsent = false;
};

// "SoundVolume" comes first: its presence decides whether the store holds
// preferences at all, and it is read and written before "EnableSounds".
extern const SSetting g_Settings[];
extern const size_t g_nSettings;

// Values given for one run (command line), laid over the stored ones.
struct SSettingOverrides
{
    static const size_t kMax = 8;
    bool m_bSet[kMax] = {};
    int m_nValue[kMax] = {};

    void Set(size_t index, int value)
    {
        m_bSet[index] = true;
        m_nValue[index] = value;
    }
    bool IsSet(size_t index) const { return m_bSet[index]; }
    void Apply(SCONFIG& config) const
    {
        for (size_t i = 0; i < g_nSettings; ++i)
            if (m_bSet[i] && g_Settings[i].m_nKind != kSettingMinutes)
                config.*(g_Settings[i].m_pField) = m_nValue[i];
    }
};
