// Reading and atomically writing the preferences file of one module.
#include "host/ScreenSaverDefaults.h"

#include "host/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Keeps one module's preferences as a map of integers in memory. defaultsForModuleWithName finds
// the path and reads the file once; getters and setters then work on the map alone, and changes
// reach the disk only through synchronize, which rewrites the whole file. Reading is all or
// nothing: one bad line or a NUL byte gives an empty store.
const size_t kMaxFileSize = 64 * 1024;  // a store is a few lines; more is not ours

bool IsKeyChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
}

std::string Trim(const std::string& s)
{
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

}  // namespace

std::string ScreenSaverDefaults::pathForModule(const std::string& moduleName)
{
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ask for an absolute path, so a relative or empty value counts as unset.
    if (config && config[0] == '/')
        base = config;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/kestrune/" + moduleName + ".conf";
}

ScreenSaverDefaults ScreenSaverDefaults::defaultsForModuleWithName(const std::string& moduleName)
{
    ScreenSaverDefaults defaults(pathForModule(moduleName));
    defaults._Read();
    return defaults;
}

bool ScreenSaverDefaults::Parse(const std::string& text, std::map<std::string, int64_t>& values)
{
    std::map<std::string, int64_t> parsed;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // The first '=' splits the line: "A=1=2" gives the value "1=2", where strtoll stops at the
        // second '=' and the whole text is refused.
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        std::string key = Trim(line.substr(0, equals));
        std::string value = Trim(line.substr(equals + 1));
        if (key.empty() || value.empty())
            return false;
        for (char c : key)
            if (!IsKeyChar(c))
                return false;
        // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a
        // good number.
        errno = 0;
        char* stop = nullptr;
        long long number = std::strtoll(value.c_str(), &stop, 10);
        if (errno == ERANGE || *stop != '\0')
            return false;
        // A repeated key keeps its last value.
        parsed[key] = number;
    }
    // Only a fully good text replaces the caller's map.
    values.swap(parsed);
    return true;
}

void ScreenSaverDefaults::_Read()
{
    m_Values.clear();
    std::string text;
    // strtoll would stop at a NUL and accept the digits before it, so such a file is turned away
    // before Parse.
    if (ReadSmallFile(m_Path, kMaxFileSize, text) && text.find('\0') == std::string::npos)
        Parse(text, m_Values);
}

bool ScreenSaverDefaults::hasObjectForKey(const std::string& key) const
{
    return m_Values.count(key) != 0;
}

int64_t ScreenSaverDefaults::integerForKey(const std::string& key) const
{
    auto found = m_Values.find(key);
    return found == m_Values.end() ? 0 : found->second;
}

void ScreenSaverDefaults::setInteger(int64_t value, const std::string& key)
{
    m_Values[key] = value;
}

void ScreenSaverDefaults::removeObjectForKey(const std::string& key)
{
    m_Values.erase(key);
}

bool ScreenSaverDefaults::synchronize()
{
    // The text is rebuilt from the map in key order, so comments added by hand are lost.
    std::string text = "# Kestrune preferences\n";
    for (const auto& entry : m_Values)
        text += entry.first + "=" + std::to_string(entry.second) + "\n";

    return MakeParentFolders(m_Path) && ReplaceFile(m_Path, text, 0600);
}
