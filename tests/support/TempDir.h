// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <string>

class CTempDir
{
public:
    CTempDir()
    {
        char pattern[] = "/tmp/kestrune-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "";
    }
    ~CTempDir()
    {
        if (!m_Path.empty())
            std::system(("rm -rf '" + m_Path + "'").c_str());
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_Path; }

private:
    std::string m_Path;
};
