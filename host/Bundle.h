// CBundle: what the saver knows about its own installation: the bundle
// identifier (the preferences module), the version, and where its resources
// and modules are. Each is looked for next to the executable (the build
// tree), then in the data or module folder of the prefix the executable is
// installed under (found from its own path, so any install prefix works),
// then in those of the prefix the build was configured with. A resource
// given an explicit path is looked for there alone.
#pragma once

#include <string>
#include <vector>

class CBundle
{
public:
    static CBundle& mainBundle();

    std::string bundleIdentifier() const;
    // "CFBundleVersion" gives the project's version; other keys give "".
    std::string objectForInfoDictionaryKey(const std::string& key) const;
    // The first existing file among the searched paths, "" when none.
    std::string pathForResource(const std::string& name, const std::string& type) const;
    // Every path pathForResource tries, in order.
    std::vector<std::string> searchedPathsForResource(const std::string& name, const std::string& type) const;

    // A loadable module of the program: the first existing file among the
    // searched paths, "" when none.
    std::string pathForModule(const std::string& fileName) const;
    // Every path pathForModule tries, in order.
    std::vector<std::string> searchedPathsForModule(const std::string& fileName) const;

    // Uses this file for the resource, whether it exists or not.
    void setResourcePath(const std::string& name, const std::string& type, const std::string& path);

private:
    CBundle() {}
    std::vector<std::string> m_OverrideKeys;
    std::vector<std::string> m_OverridePaths;
};
