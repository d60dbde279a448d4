// Builds test packs by running Info-ZIP's `zip` once per entry, appending to
// the archive, so that each entry gets its own method and password.
#include "support/TestPack.h"

#include "resources/PackPassword.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A password that is certainly not the pack's: the pack password with its
// first character changed.
std::string OtherPassword()
{
    std::string password = PackPassword();
    password[0] = password[0] == 'a' ? 'b' : 'a';
    return password;
}

bool SafeName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    for (const auto& part : fs::path(name))
        if (part == ".." || part == ".")
            return false;
    return true;
}

// Runs argv in dir and waits; true when it exits with status 0.
bool Run(const std::string& dir, const std::vector<std::string>& args)
{
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (chdir(dir.c_str()) == 0)
            execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

CTestPack::CTestPack(const std::vector<STestPackEntry>& entries) : m_bOk(false)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrune-pack-XXXXXX";
    if (!mkdtemp(&pattern[0]))
    {
        m_sError = "cannot make a temporary directory";
        return;
    }
    m_sDir = pattern;
    m_sPath = m_sDir + "/pack.zip";
    m_bOk = _Build(entries);
}

CTestPack::~CTestPack()
{
    if (!m_sDir.empty())
    {
        std::error_code ec;
        fs::remove_all(m_sDir, ec);
    }
}

bool CTestPack::_Build(const std::vector<STestPackEntry>& entries)
{
    if (entries.empty())
    {
        m_sError = "a pack needs at least one entry";
        return false;
    }
    for (const STestPackEntry& entry : entries)
        if (!_AddEntry(entry))
            return false;
    return true;
}

bool CTestPack::_AddEntry(const STestPackEntry& entry)
{
    if (!SafeName(entry.m_sName))
    {
        m_sError = "unusable entry name: " + entry.m_sName;
        return false;
    }
    // The file is written under files/ with the entry's name and zipped from
    // there, so the entry name is exactly that relative path.
    const std::string filesDir = m_sDir + "/files";
    const fs::path file = fs::path(filesDir) / entry.m_sName;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(entry.m_sBytes.data(), static_cast<std::streamsize>(entry.m_sBytes.size()));
        if (!out)
        {
            m_sError = "cannot write the content of " + entry.m_sName;
            return false;
        }
    }

    // -X: no extra fields; -D: no directory entries.
    std::vector<std::string> args = {"zip", "-q", "-X", "-D"};
    args.push_back(entry.m_eMethod == STestPackEntry::Stored ? "-0" : "-6");
    if (entry.m_eKey != STestPackEntry::NoKey)
    {
        args.push_back("-P");
        args.push_back(entry.m_eKey == STestPackEntry::PackKey ? PackPassword() : OtherPassword());
    }
    args.push_back(m_sPath);
    args.push_back(entry.m_sName);
    if (!Run(filesDir, args))
    {
        m_sError = "zip failed on entry " + entry.m_sName;
        return false;
    }
    fs::remove(file, ec);
    return true;
}
