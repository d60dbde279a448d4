// Starting, stopping and collecting the saver's process.
#include "daemon/SaverProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The last resort: SIGKILL without a grace period, then a wait so that no zombie stays behind.
CSaverProcess::~CSaverProcess()
{
    if (m_nPid > 0)
    {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    _Forget();
}

bool CSaverProcess::Start(const std::vector<std::string>& args, std::string& error)
{
    if (m_nPid > 0)
        return true;
    std::vector<char*> argv;
    static char name[] = "kestrune";
    argv.push_back(name);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork, for the child to compare with getppid().
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
    {
        error = std::string("cannot start the saver: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0)
    {
        // The child: no signal blocked or ignored that the daemon's loop
        // set up, and an end together with the daemon.
        sigset_t none;
        // The signal mask survives both fork and exec. Left blocked, SIGTERM from Stop() would
        // never reach the saver.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
            signal(sig, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after the prctl call. If the daemon
        // ended before it, the child already has another parent and leaves here.
        if (getppid() != parent)
            _exit(0);
        execv("/proc/self/exe", argv.data());
        // Reached only when execv failed; DescribeSaverEnd knows 127 as this case. _exit keeps the
        // child from running the daemon's exit handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    m_nPid = pid;
    m_nPidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    m_dKillAt = 0;
    return true;
}

void CSaverProcess::Stop(double now)
{
    // A repeated call while a kill is pending doesn't push the deadline back.
    if (m_nPid <= 0 || m_dKillAt > 0)
        return;
    kill(m_nPid, SIGTERM);
    m_dKillAt = now + kKillAfter;
}

void CSaverProcess::KillIfOverdue(double now)
{
    if (m_nPid > 0 && m_dKillAt > 0 && now >= m_dKillAt)
    {
        kill(m_nPid, SIGKILL);
        // Clearing the deadline keeps the daemon's poll timeout from staying at 0. The pid is
        // kept, as Reap() must still collect the child.
        m_dKillAt = 0;
    }
}

bool CSaverProcess::Reap(int& status)
{
    // With WNOHANG waitpid returns 0 while the child runs, so this never blocks.
    if (m_nPid <= 0 || waitpid(m_nPid, &status, WNOHANG) != m_nPid)
        return false;
    _Forget();
    return true;
}

void CSaverProcess::StopAndWait(double now)
{
    if (m_nPid <= 0)
        return;
    Stop(now);
    pollfd fd = {m_nPidFd, POLLIN, 0};
    // Waits up to 2000 ms on the pidfd. Without a pidfd there is nothing to wait on, so the kill
    // follows at once.
    if (m_nPidFd < 0 || poll(&fd, 1, static_cast<int>(kKillAfter * 1000)) <= 0)
        kill(m_nPid, SIGKILL);
    waitpid(m_nPid, nullptr, 0);
    _Forget();
}

void CSaverProcess::_Forget()
{
    if (m_nPidFd >= 0)
        close(m_nPidFd);
    m_nPidFd = -1;
    m_nPid = -1;
    m_dKillAt = 0;
}

std::string DescribeSaverEnd(int status)
{
    if (WIFSIGNALED(status))
        return "the saver was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return "the saver could not be started (/proc/self/exe)";
    return "the saver ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}
