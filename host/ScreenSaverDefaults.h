// ScreenSaverDefaults: the per-module preferences store. Integer values by
// key, kept in a small text file "<module>.conf" under
// $XDG_CONFIG_HOME/kestrune (default ~/.config/kestrune), one "Key=value" a
// line. A missing, unreadable or garbled file reads as an empty store.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class ScreenSaverDefaults
{
public:
    // Reads the store of the module now.
    static ScreenSaverDefaults defaultsForModuleWithName(const std::string& moduleName);
    // The file that holds the module's store.
    static std::string pathForModule(const std::string& moduleName);

    bool hasObjectForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;  // 0 when absent
    void setInteger(int64_t value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Writes the store: a temporary file beside it, flushed to disk, then
    // renamed over the old one, so that a crash leaves either old or new.
    bool synchronize();

    const std::string& path() const { return m_Path; }

    // Parses a store's text; false (and nothing kept) when any line is bad.
    static bool Parse(const std::string& text, std::map<std::string, int64_t>& values);

private:
    explicit ScreenSaverDefaults(const std::string& path) : m_Path(path) {}
    void _Read();

    std::string m_Path;
    std::map<std::string, int64_t> m_Values;
};
