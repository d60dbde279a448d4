// CSaverProcess: the full-screen saver as a child process of the daemon, so
// that the daemon stays small and a fault in the scene cannot take it down.
// The child is this very program again (/proc/self/exe), started with fork
// and exec, never through a shell; it ends with the daemon (PR_SET_PDEATHSIG).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class CSaverProcess
{
public:
    CSaverProcess() = default;
    ~CSaverProcess();
    CSaverProcess(const CSaverProcess&) = delete;
    CSaverProcess& operator=(const CSaverProcess&) = delete;

    // Starts "kestrune ARGS..."; false (with the reason in error) when it
    // cannot.
    bool Start(const std::vector<std::string>& args, std::string& error);
    bool Running() const { return m_nPid > 0; }
    pid_t Pid() const { return m_nPid; }
    // A descriptor that becomes readable when the child ends (a pidfd).
    int Fd() const { return m_nPidFd; }
    // Asks the child to end (SIGTERM); it is killed should it still run
    // kKillAfter seconds later (KillIfOverdue).
    void Stop(double now);
    void KillIfOverdue(double now);
    // The time of the pending kill, 0 when none.
    double KillDeadline() const { return m_dKillAt; }
    // Collects the child once it ended: true with its wait status then.
    bool Reap(int& status);
    // Stops the child and waits for it, at most kKillAfter seconds before
    // the kill.
    void StopAndWait(double now);

    static constexpr double kKillAfter = 2.0;

private:
    void _Forget();

    pid_t m_nPid = -1;
    int m_nPidFd = -1;
    double m_dKillAt = 0;
};

// "the saver ended with status 3", "the saver was killed by signal 11", from
// a wait status.
std::string DescribeSaverEnd(int status);
