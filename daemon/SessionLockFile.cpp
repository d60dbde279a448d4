// The daemon's lock file: "kestrune-daemon-SESSION.lock" holding the pid.
#include "daemon/SessionLockFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CSessionLockFile::~CSessionLockFile()
{
    if (m_nFd >= 0)
        close(m_nFd);
}

CSessionLockFile::EResult CSessionLockFile::Acquire(const std::string& runtimeDir, const std::string& session)
{
    if (runtimeDir.empty())
        return kNoPlace;
    std::string name;
    for (char c : session.empty() ? std::string("default") : session)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ? c : '_';
    m_Path = runtimeDir + "/kestrune-daemon-" + name + ".lock";
    // Never through a link: the folder is the user's, the name is ours.
    m_nFd = open(m_Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_nFd < 0)
        return kNoPlace;
    if (flock(m_nFd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool busy = errno == EWOULDBLOCK;
        char text[32] = {};
        if (pread(m_nFd, text, sizeof(text) - 1, 0) > 0)
            m_nHolder = static_cast<pid_t>(std::atol(text));
        close(m_nFd);
        m_nFd = -1;
        return busy ? kTaken : kNoPlace;
    }
    // The pid only tells a second start whom it met; the lock holds without it.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(m_nFd, 0) == 0)
        (void)!pwrite(m_nFd, pid.data(), pid.size(), 0);
    return kHeld;
}
