// A private sway for tests: the headless backend with the pixman renderer and
// no input devices, in a runtime folder of its own (mode 0700). Sway refuses
// to run as root, so as root it runs as the user "nobody"; the tests' own
// clients (the saver, grim, wtype, swaymsg) reach its socket as root. Given a
// parent, it is nested instead: its outputs are windows on the parent (the
// Wayland backend), which is how a test makes an output go away.
#pragma once

#include "support/ChildProcess.h"
#include "support/DirNames.h"

#include "support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <vector>

class CSwayCompositor
{
public:
    // config: lines of sway's configuration (outputs' modes and scales).
    explicit CSwayCompositor(const std::vector<std::string>& config, const CSwayCompositor* parent = nullptr)
    {
        const std::string& dir = m_Dir.Path();
        m_Runtime = dir + "/runtime";
        chmod(dir.c_str(), 0755);
        mkdir(m_Runtime.c_str(), 0700);
        std::vector<std::string> command;
        if (getuid() == 0)
        {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(m_Runtime.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                return;
            // setpriv runs sway in this very process (no supervisor between),
            // and ends it should the test die.
            command = {"setpriv", "--reuid", std::to_string(nobody->pw_uid), "--regid",
                       std::to_string(nobody->pw_gid), "--clear-groups", "--pdeathsig", "TERM"};
        }
        {
            std::ofstream file(dir + "/config");
            file << "xwayland disable\n";
            for (const std::string& line : config)
                file << line << "\n";
        }
        chmod((dir + "/config").c_str(), 0644);
        const std::vector<std::string> env = {
            "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir, "XDG_RUNTIME_DIR=" + m_Runtime,
            "WLR_BACKENDS=" + std::string(parent ? "wayland" : "headless"), "WLR_RENDERER=pixman",
            "WLR_LIBINPUT_NO_DEVICES=1"};
        command.insert(command.end(), env.begin(), env.end());
        if (parent)
            command.push_back("WAYLAND_DISPLAY=" + parent->m_Runtime + "/" + parent->m_Socket);
        for (const char* arg : {"sway", "-c"})
            command.push_back(arg);
        command.push_back(dir + "/config");
        m_pSway.reset(new CChildProcess(command));
        const double end = CChildProcess::Now() + 20;
        while ((m_Socket.empty() || m_Ipc.empty()) && CChildProcess::Now() < end)
        {
            _FindSockets();
            m_pSway->WaitForStderr("\x01", 0.05);
        }
    }
    ~CSwayCompositor()
    {
        if (!m_pSway)
            return;
        m_pSway->Signal(SIGTERM);
        m_pSway->Wait(10);
    }
    CSwayCompositor(const CSwayCompositor&) = delete;
    CSwayCompositor& operator=(const CSwayCompositor&) = delete;

    bool Ok() const { return !m_Socket.empty() && !m_Ipc.empty(); }
    std::string Log() const { return m_pSway ? m_pSway->Stderr() : "sway was not started"; }
    const std::string& Ipc() const { return m_Ipc; }
    int Pid() const { return m_pSway ? m_pSway->Pid() : -1; }
    const std::string& Runtime() const { return m_Runtime; }
    const std::string& Socket() const { return m_Socket; }  // "wayland-1", in Runtime()

    // What a client of this compositor needs; DISPLAY is emptied, so that
    // nothing can fall back to X11.
    std::vector<std::string> ClientEnv() const
    {
        return {"XDG_RUNTIME_DIR=" + m_Runtime, "WAYLAND_DISPLAY=" + m_Socket, "SWAYSOCK=" + m_Ipc, "DISPLAY="};
    }
    // A tool run against the compositor to its end; its exit status.
    int Tool(const std::vector<std::string>& args, std::string* output = nullptr) const
    {
        CChildProcess tool(args, ClientEnv());
        const int status = tool.Wait(20);
        if (output)
            *output = tool.Stdout() + tool.Stderr();
        return status;
    }
    int Swaymsg(const std::string& command) const { return Tool({"swaymsg", "-s", m_Ipc, command}); }

    // The output's pixels as 0xRRGGBB, rows top first, through grim.
    bool Screenshot(const std::string& output, std::vector<uint32_t>& pixels, int& width, int& height) const
    {
        CChildProcess grim({"grim", "-t", "ppm", "-o", output, "-"}, ClientEnv());
        if (grim.Wait(20) != 0)
            return false;
        // P6, width, height, 255, one white space, then RGB triples.
        const std::string& d = grim.Stdout();
        size_t at = 0;
        auto number = [&]() {
            while (at < d.size() && (d[at] == ' ' || d[at] == '\n'))
                ++at;
            long value = 0;
            while (at < d.size() && d[at] >= '0' && d[at] <= '9')
                value = value * 10 + (d[at++] - '0');
            return value;
        };
        if (d.compare(0, 2, "P6") != 0)
            return false;
        at = 2;
        width = static_cast<int>(number());
        height = static_cast<int>(number());
        if (number() != 255 || width <= 0 || height <= 0 || d.size() < at + 1 + size_t(width) * height * 3)
            return false;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at + 1;
        pixels.resize(size_t(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i, p += 3)
            pixels[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        return true;
    }

private:
    void _FindSockets()
    {
        for (const std::string& name : NamesIn(m_Runtime))
        {
            if (IsWaylandSocketName(name))
                m_Socket = name;
            if (name.rfind("sway-ipc.", 0) == 0)
                m_Ipc = m_Runtime + "/" + name;
        }
    }

    CTempDir m_Dir;
    std::string m_Runtime;
    std::string m_Socket;
    std::string m_Ipc;
    std::unique_ptr<CChildProcess> m_pSway;
};
