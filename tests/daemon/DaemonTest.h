// What the daemon's session tests share: the program run as a daemon (or as
// anything else) with its debug lines, sound off, a settings folder of the
// test's own and no D-Bus unless the test gives one; and whether a tool is
// installed.
#pragma once

#include "support/ChildProcess.h"
#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "support/TextLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline bool Installed(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The first of the programs that is not installed, or "".
inline std::string FirstMissing(const std::vector<std::string>& programs)
{
    for (const std::string& p : programs)
        if (!Installed(p))
            return p;
    return "";
}

class CDaemonTest : public ::testing::Test
{
protected:
    // The environment of every program the test runs: the session's
    // variables (env) and the test's own.
    std::vector<std::string> Env(const std::vector<std::string>& session) const
    {
        std::vector<std::string> env = {"KESTRUNE_DEBUG_VIEWS=1", "XDG_CONFIG_HOME=" + m_Dir.Path(),
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_Dir.Path() + "/no-bus",
                                        "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_Dir.Path() + "/no-bus"};
        env.insert(env.end(), session.begin(), session.end());
        return env;
    }
    std::unique_ptr<CChildProcess> Kestrune(const std::vector<std::string>& args,
                                            const std::vector<std::string>& session) const
    {
        std::vector<std::string> all = {KestruneProgram()};
        all.insert(all.end(), args.begin(), args.end());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, Env(session)));
    }
    // kestrune --daemon with a short delay and no sound.
    std::unique_ptr<CChildProcess> Daemon(const std::vector<std::string>& session, const char* delay = "2s") const
    {
        return Kestrune({"--daemon", "--idle-after", delay, "--no-sound"}, session);
    }
    // Waits until the text occurs count times in the daemon's (and its
    // saver's) stderr.
    static bool WaitForCount(CChildProcess& daemon, const std::string& text, int count, double seconds)
    {
        const double end = CChildProcess::Now() + seconds;
        while (Count(daemon.Stderr(), text) < count && CChildProcess::Now() < end)
            daemon.WaitForStderr("\x01", 0.05);
        return Count(daemon.Stderr(), text) >= count;
    }

    CTempDir m_Dir;
};
