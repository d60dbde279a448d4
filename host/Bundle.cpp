// The bundle's identity and resource lookup.
#include "host/Bundle.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The prefix the executable is installed under: its folder without the hack
// folder (libexec/xscreensaver) at its end; "" when it lies elsewhere (the
// build tree). /proc/self/exe has every link resolved, so bin/kestrune,
// a link to the hack, leads here too.
std::string InstalledPrefix(const std::string& folder)
{
    const std::string hack = std::string("/") + KESTRUNE_HACK_DIR;
    if (KESTRUNE_HACK_DIR[0] == '/' || folder.size() <= hack.size() ||
        folder.compare(folder.size() - hack.size(), hack.size(), hack) != 0)
        return std::string();
    return folder.substr(0, folder.size() - hack.size());
}

// The places of a file of the install folder dir (relative to a prefix, or
// absolute): next to the executable, under the executable's prefix, under
// the configured prefix; each once.
std::vector<std::string> SearchedPaths(const std::string& dir, const std::string& file)
{
    const std::string folder = ExecutableFolder();
    std::vector<std::string> paths;
    auto add = [&paths](const std::string& path) {
        for (const std::string& known : paths)
            if (known == path)
                return;
        paths.push_back(path);
    };
    if (!folder.empty())
        add(folder + "/" + file);
    const std::string prefix = InstalledPrefix(folder);
    if (dir[0] == '/')
        add(dir + "/" + file);
    else
    {
        if (!prefix.empty())
            add(prefix + "/" + dir + "/" + file);
        add(std::string(KESTRUNE_CONFIGURED_PREFIX) + "/" + dir + "/" + file);
    }
    return paths;
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FirstFile(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (IsFile(path))
            return path;
    return std::string();
}
}  // namespace

CBundle& CBundle::mainBundle()
{
    static CBundle bundle;
    return bundle;
}

std::string CBundle::bundleIdentifier() const
{
    return KESTRUNE_BUNDLE_IDENTIFIER;
}

std::string CBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    if (key == "CFBundleVersion")
        return KESTRUNE_VERSION;
    return std::string();
}

void CBundle::setResourcePath(const std::string& name, const std::string& type, const std::string& path)
{
    m_OverrideKeys.push_back(name + "." + type);
    m_OverridePaths.push_back(path);
}

std::vector<std::string> CBundle::searchedPathsForResource(const std::string& name,
                                                           const std::string& type) const
{
    const std::string file = name + "." + type;
    for (size_t i = m_OverrideKeys.size(); i-- > 0;)
        if (m_OverrideKeys[i] == file)
            return {m_OverridePaths[i]};
    return SearchedPaths(KESTRUNE_DATA_DIR, file);
}

std::vector<std::string> CBundle::searchedPathsForModule(const std::string& fileName) const
{
    return SearchedPaths(KESTRUNE_MODULE_DIR, fileName);
}

std::string CBundle::pathForModule(const std::string& fileName) const
{
    return FirstFile(searchedPathsForModule(fileName));
}

std::string CBundle::pathForResource(const std::string& name, const std::string& type) const
{
    return FirstFile(searchedPathsForResource(name, type));
}
