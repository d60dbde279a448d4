// A private Wayland compositor other than sway for tests: started from its
// command line in a runtime folder of its own (mode 0700) with a clean
// environment, optionally under a session bus of its own (dbus-run-session).
// As root it runs as the user "nobody" (compositors refuse root or need no
// privileges), and so do the tools run against it; the saver reaches its
// socket as root. It is ready once its wayland-N socket appears.
#pragma once

#include "support/ChildProcess.h"
#include "support/DirNames.h"
#include "support/TempDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class CHeadlessCompositor
{
public:
    // command: the compositor and its arguments, which may name the folder
    // as @DIR@; env: its variables besides PATH, HOME and XDG_RUNTIME_DIR.
    CHeadlessCompositor(std::vector<std::string> command, const std::vector<std::string>& env, bool sessionBus)
    {
        const std::string& dir = m_Dir.Path();
        m_Runtime = dir + "/runtime";
        chmod(dir.c_str(), 0777);
        mkdir(m_Runtime.c_str(), 0700);
        if (getuid() == 0)
        {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(m_Runtime.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return;
            m_User = {"setpriv", "--reuid", std::to_string(nobody->pw_uid), "--regid",
                      std::to_string(nobody->pw_gid), "--clear-groups", "--pdeathsig", "TERM"};
        }
        for (std::string& arg : command)
            for (size_t at = arg.find("@DIR@"); at != std::string::npos; at = arg.find("@DIR@"))
                arg.replace(at, 5, dir);
        std::vector<std::string> all = m_User;
        for (const std::string& e :
             {std::string("env"), std::string("-i"), std::string("PATH=/usr/bin:/bin"), "HOME=" + dir,
              "XDG_RUNTIME_DIR=" + m_Runtime})
            all.push_back(e);
        all.insert(all.end(), env.begin(), env.end());
        if (sessionBus)
            for (const char* arg : {"dbus-run-session", "--"})
                all.push_back(arg);
        all.insert(all.end(), command.begin(), command.end());
        m_pCompositor.reset(new CChildProcess(all));
        const double end = CChildProcess::Now() + 30;
        while (m_Socket.empty() && CChildProcess::Now() < end && m_pCompositor->Running())
        {
            _FindSocket();
            m_pCompositor->WaitForStderr("\x01", 0.05);
        }
        // Its first output and shell come a moment after the socket.
        if (!m_Socket.empty())
            usleep(500000);
    }
    ~CHeadlessCompositor() { Stop(); }
    CHeadlessCompositor(const CHeadlessCompositor&) = delete;
    CHeadlessCompositor& operator=(const CHeadlessCompositor&) = delete;

    void Stop()
    {
        if (!m_pCompositor)
            return;
        _Signal(SIGTERM);
        m_pCompositor->Wait(10);
        _Signal(SIGKILL);
        m_pCompositor.reset();
    }
    // Ends it at once, as a crash would.
    void Kill() { _Signal(SIGKILL); }
    bool Ok() const { return !m_Socket.empty(); }
    std::string Log() const { return m_pCompositor ? m_pCompositor->Stdout() + m_pCompositor->Stderr() : ""; }
    const std::string& Dir() const { return m_Dir.Path(); }

    std::vector<std::string> ClientEnv() const
    {
        return {"XDG_RUNTIME_DIR=" + m_Runtime, "WAYLAND_DISPLAY=" + m_Socket, "DISPLAY="};
    }
    // A tool run as the compositor's user, in its folder, to its end.
    int Tool(const std::vector<std::string>& args, std::string* output = nullptr) const
    {
        std::unique_ptr<CChildProcess> tool = StartTool(args);
        const int status = tool->Wait(20);
        if (output)
            *output = tool->Stdout() + tool->Stderr();
        return status;
    }
    // The same, left running. Every step execs the next, so the process is
    // the tool's own and takes its signals.
    std::unique_ptr<CChildProcess> StartTool(const std::vector<std::string>& args) const
    {
        std::vector<std::string> all = m_User;
        for (const std::string& e : {std::string("env"), "HOME=" + m_Dir.Path()})
            all.push_back(e);
        for (const std::string& e : ClientEnv())
            all.push_back(e);
        for (const std::string& e : {std::string("sh"), std::string("-c"), "cd '" + m_Dir.Path() + "' && exec \"$@\"",
                                     std::string("tool")})
            all.push_back(e);
        all.insert(all.end(), args.begin(), args.end());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all));
    }

private:
    // The compositor and what it started (under dbus-run-session it is a
    // child, not the process started), deepest first; and a bus that a
    // command forked off and named in bus.pid.
    void _Signal(int sig)
    {
        std::vector<pid_t> family = {m_pCompositor->Pid()};
        for (size_t i = 0; i < family.size(); ++i)
        {
            for (const std::string& name : NamesIn("/proc"))
            {
                const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str()));
                if (pid <= 0)
                    continue;
                std::ifstream stat("/proc/" + name + "/stat");
                std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
                const size_t close = text.rfind(')');
                int parent = 0;
                if (close != std::string::npos && std::sscanf(text.c_str() + close + 2, "%*c %d", &parent) == 1 &&
                    parent == family[i])
                    family.push_back(pid);
            }
        }
        for (size_t i = family.size(); i-- > 0;)
            kill(family[i], sig);
        std::ifstream busPid(m_Dir.Path() + "/bus.pid");
        pid_t bus = 0;
        if (busPid >> bus && bus > 0)
            kill(bus, sig);
    }

    void _FindSocket()
    {
        for (const std::string& name : NamesIn(m_Runtime))
            if (IsWaylandSocketName(name))
                m_Socket = name;
    }

    CTempDir m_Dir;
    std::string m_Runtime;
    std::string m_Socket;
    std::vector<std::string> m_User;  // setpriv's prefix as root, else empty
    std::unique_ptr<CChildProcess> m_pCompositor;
};
