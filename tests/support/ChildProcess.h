// Runs a program as a child process for tests: arguments, extra environment,
// its stdout and stderr collected, a signal sent, the exit awaited with a
// time limit (the child is killed when it overstays).
#pragma once

#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class CChildProcess
{
public:
    CChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
            return;
        m_nPid = fork();
        if (m_nPid == 0)
        {
            dup2(out[1], 1);
            dup2(err[1], 2);
            for (const std::string& e : env)
                putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        m_nOut = out[0];
        m_nErr = err[0];
        fcntl(m_nOut, F_SETFL, O_NONBLOCK);
        fcntl(m_nErr, F_SETFL, O_NONBLOCK);
        fcntl(m_nErr, F_SETPIPE_SZ, 1 << 20);
    }
    ~CChildProcess()
    {
        if (m_nPid > 0 && m_nStatus == -1)
        {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
        if (m_nOut >= 0)
            close(m_nOut);
        if (m_nErr >= 0)
            close(m_nErr);
    }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    void Signal(int sig) { kill(m_nPid, sig); }
    pid_t Pid() const { return m_nPid; }

    // Wait until stderr (or stdout) holds text, or the time is up. True
    // when found.
    bool WaitForStderr(const std::string& text, double seconds) { return _WaitFor(m_Err, text, seconds); }
    bool WaitForStdout(const std::string& text, double seconds) { return _WaitFor(m_Out, text, seconds); }

    // The exit status (128 + signal when killed by one), or -1 when the child
    // did not end in time (it is then killed).
    int Wait(double seconds)
    {
        const double end = Now() + seconds;
        for (;;)
        {
            _Poll(0.01);
            if (!Running())
                return m_nStatus >= 0 ? m_nStatus : -1;
            if (Now() > end)
            {
                kill(m_nPid, SIGKILL);
                waitpid(m_nPid, nullptr, 0);
                m_nStatus = -2;
                return -1;
            }
        }
    }

    // True while the child has not ended; reads what it wrote meanwhile.
    bool Running()
    {
        if (m_nStatus != -1)
            return false;
        _Poll(0);
        int status = 0;
        if (waitpid(m_nPid, &status, WNOHANG) != m_nPid)
            return true;
        while (_Poll(0))
        {
        }
        m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    const std::string& Stdout() const { return m_Out; }
    const std::string& Stderr() const { return m_Err; }

    static double Now()
    {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec / 1e9;
    }

private:
    bool _WaitFor(const std::string& stream, const std::string& text, double seconds)
    {
        const double end = Now() + seconds;
        while (stream.find(text) == std::string::npos)
        {
            if (Now() > end || !_Poll(end - Now()))
                return stream.find(text) != std::string::npos;
        }
        return true;
    }
    // Reads what is there; false when both pipes are closed.
    bool _Poll(double seconds)
    {
        pollfd fds[2] = {{m_nOut, POLLIN, 0}, {m_nErr, POLLIN, 0}};
        // A time already past waits not at all (a negative timeout would
        // wait for ever).
        if (poll(fds, 2, seconds > 0 ? static_cast<int>(seconds * 1000) : 0) < 0)
            return true;
        bool open = false;
        open = _Drain(m_nOut, m_Out) || open;
        open = _Drain(m_nErr, m_Err) || open;
        return open;
    }
    static bool _Drain(int& fd, std::string& into)
    {
        if (fd < 0)
            return false;
        char buffer[4096];
        for (;;)
        {
            ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n > 0)
            {
                into.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n == 0)
            {
                close(fd);
                fd = -1;
                return false;
            }
            return true;  // EAGAIN: still open
        }
    }

    pid_t m_nPid = -1;
    int m_nOut = -1;
    int m_nErr = -1;
    int m_nStatus = -1;
    std::string m_Out;
    std::string m_Err;
};
