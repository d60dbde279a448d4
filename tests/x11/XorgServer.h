// A private Xorg with the dummy video driver, for what Xvfb cannot do:
// monitors switched on and off at run time through RandR (the driver has
// sixteen outputs, DUMMY0 to DUMMY15, and only DUMMY0 starts connected). Its
// configuration, log and empty configuration folder live in a temporary
// folder. As root it runs as the user nobody, which needs no console.
#pragma once

#include "support/ChildProcess.h"

#include "support/TempDir.h"

#include <fstream>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class CXorgDummyServer
{
public:
    // Whether Xorg, its dummy driver and xrandr are installed (and, as root,
    // the user nobody and runuser to run it as that user).
    static bool Available()
    {
        const bool root = getuid() == 0;
        return access("/usr/lib/xorg/Xorg", X_OK) == 0 &&
               access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) == 0 &&
               std::system("command -v xrandr >/dev/null 2>&1") == 0 &&
               (!root || (getpwnam("nobody") && std::system("command -v runuser >/dev/null 2>&1") == 0));
    }

    CXorgDummyServer()
    {
        const std::string& d = m_Dir.Path();
        chmod(d.c_str(), 0777);  // the server's log, as nobody
        mkdir((d + "/conf.d").c_str(), 0755);
        std::ofstream(d + "/xorg.conf") << "Section \"ServerFlags\"\n"
                                           "  Option \"AutoAddDevices\" \"false\"\n"
                                           "  Option \"AutoAddGPU\" \"false\"\n"
                                           "  Option \"DontVTSwitch\" \"true\"\n"
                                           "EndSection\n"
                                           "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                                           "  VideoRam 65536\nEndSection\n"
                                           "Section \"Monitor\"\n  Identifier \"monitor\"\n"
                                           "  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n"
                                           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                                           "  Monitor \"monitor\"\n  DefaultDepth 24\n"
                                           "  SubSection \"Display\"\n    Depth 24\n    Virtual 2048 1536\n"
                                           "  EndSubSection\nEndSection\n";
        chmod((d + "/xorg.conf").c_str(), 0644);
        std::vector<std::string> args;
        if (getuid() == 0)
            args = {"runuser", "-u", "nobody", "--"};
        for (const char* a : {"/usr/lib/xorg/Xorg", "-config"})
            args.push_back(a);
        args.insert(args.end(), {d + "/xorg.conf", "-configdir", d + "/conf.d", "-logfile", d + "/xorg.log",
                                 "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts", "-displayfd", "1"});
        m_pServer.reset(new CChildProcess(args));
        if (m_pServer->WaitForStdout("\n", 20))
            m_Display = ":" + m_pServer->Stdout().substr(0, m_pServer->Stdout().find('\n'));
    }
    ~CXorgDummyServer()
    {
        m_pServer->Signal(SIGTERM);
        m_pServer->Wait(10);
    }
    CXorgDummyServer(const CXorgDummyServer&) = delete;
    CXorgDummyServer& operator=(const CXorgDummyServer&) = delete;

    bool Ok() const { return !m_Display.empty(); }
    const std::string& Display() const { return m_Display; }
    std::string Log() const { return m_pServer->Stderr(); }

    // xrandr on the server; its exit status.
    int Xrandr(const std::vector<std::string>& args, std::string* output = nullptr) const
    {
        std::vector<std::string> all = {"xrandr", "-display", m_Display};
        all.insert(all.end(), args.begin(), args.end());
        CChildProcess xrandr(all);
        const int status = xrandr.Wait(20);
        if (output)
            *output = xrandr.Stdout() + xrandr.Stderr();
        return status;
    }

private:
    CTempDir m_Dir;
    std::unique_ptr<CChildProcess> m_pServer;
    std::string m_Display;
};
