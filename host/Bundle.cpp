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

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
    std::vector<std::string> paths;
    std::string folder = ExecutableFolder();
    if (!folder.empty())
        paths.push_back(folder + "/" + file);
    paths.push_back(std::string(KESTRUNE_DATA_DIR) + "/" + file);
    return paths;
}

std::string CBundle::pathForModule(const std::string& fileName) const
{
    const std::string folder = ExecutableFolder();
    for (const std::string& path : {folder + "/" + fileName, std::string(KESTRUNE_MODULE_DIR) + "/" + fileName})
        if (IsFile(path))
            return path;
    return std::string();
}

std::string CBundle::pathForResource(const std::string& name, const std::string& type) const
{
    for (const std::string& path : searchedPathsForResource(name, type))
        if (IsFile(path))
            return path;
    return std::string();
}
