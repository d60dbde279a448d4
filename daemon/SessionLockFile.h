// One daemon per session: a lock file under XDG_RUNTIME_DIR, named after the
// session's display, held with flock for the daemon's life. The kernel
// drops the lock when the process ends, however it ends, so a stale file
// never stands in the way.
#pragma once

#include <string>
#include <sys/types.h>

class CSessionLockFile
{
public:
    CSessionLockFile() = default;
    ~CSessionLockFile();
    CSessionLockFile(const CSessionLockFile&) = delete;
    CSessionLockFile& operator=(const CSessionLockFile&) = delete;

    enum EResult
    {
        kHeld,     // this process holds the lock now
        kTaken,    // another daemon holds it (its pid in Holder())
        kNoPlace,  // no runtime folder to put it in, or it cannot be made
    };
    // runtimeDir: the folder (XDG_RUNTIME_DIR); session: a name of the
    // session ("wayland-1", ":0"), made safe for a file name.
    EResult Acquire(const std::string& runtimeDir, const std::string& session);
    pid_t Holder() const { return m_nHolder; }
    const std::string& Path() const { return m_Path; }

private:
    int m_nFd = -1;
    pid_t m_nHolder = 0;
    std::string m_Path;
};
