// The saver under the other real programs that run X screen-saver hacks,
// on Xvfb, as the user nobody: MATE's screen saver, which offers the
// installed theme (applications/screensavers/kestrune.desktop) and starts
// it with a reduced environment, and xsecurelock, which runs a saver on
// each monitor and sends it SIGUSR1 to reset it when its password prompt
// closes.
#include "support/FileBytes.h"

#include "x11/NobodySaverTest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>

namespace
{
// MATE's screen saver reads its themes from applications/screensavers
// under XDG_DATA_DIRS, so the test's copy of the theme comes first there;
// but it runs an Exec only from a hack folder of its own list, so the test
// puts one link there for its run, /usr/libexec/xscreensaver/kestrune-test-
// PID (to the program's copy), and removes it at the end. Settings go
// through a D-Bus session of the test's own to dconf, under nobody's home.
class MateTest : public CNobodySaverTest
{
protected:
    void SetUp() override
    {
        SetUpFor({"mate-screensaver", "mate-screensaver-command", "dbus-run-session", "gsettings"});
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string& d = m_Dir.Path();
        m_Link = "/usr/libexec/xscreensaver/kestrune-test-" + std::to_string(getpid());
        ASSERT_EQ(symlink((d + "/kestrune").c_str(), m_Link.c_str()), 0) << m_Link;
        std::string theme = ReadFileBytes(std::string(KESTRUNE_SOURCE_DIR) + "/app/kestrune.desktop.in");
        for (size_t at; (at = theme.find("@KESTRUNE_HACK_PATH@")) != std::string::npos;)
            theme.replace(at, std::strlen("@KESTRUNE_HACK_PATH@"), m_Link);
        ASSERT_EQ(std::system(("mkdir -p '" + d + "/data/applications/screensavers'").c_str()), 0);
        std::ofstream(d + "/data/applications/screensavers/kestrune.desktop") << theme;
        MakeNobodysFolder(d + "/run", 0700);
        m_Env = {"XDG_DATA_DIRS=" + d + "/data:/usr/share", "XDG_RUNTIME_DIR=" + d + "/run", "NO_AT_BRIDGE=1"};

        StartServer({"320x240x24"});
        // The session ends when its one program, a sleep, does.
        m_pSession.reset(new CChildProcess(AsNobody(
            {"dbus-run-session", "--", "sh", "-c",
             "echo \"$DBUS_SESSION_BUS_ADDRESS\" >" + d + "/out/bus.tmp && mv " + d + "/out/bus.tmp " + d +
                 "/out/bus && echo $$ >" + d + "/out/session && exec sleep 600"})));
        for (int i = 0; i < 200 && ReadFileBytes(d + "/out/bus").empty(); ++i)
            usleep(50 * 1000);
        const std::string bus = ReadFileBytes(d + "/out/bus");
        ASSERT_FALSE(bus.empty()) << m_pSession->Stderr();
        m_Env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.substr(0, bus.find('\n')));
    }
    void TearDown() override
    {
        if (m_pDaemon)
        {
            m_pDaemon->Signal(SIGTERM);
            m_pDaemon->Wait(10);
        }
        const std::string session = ReadFileBytes(m_Dir.Path() + "/out/session");
        if (!session.empty())
            kill(static_cast<pid_t>(std::stoi(session)), SIGTERM);
        if (m_pSession)
            m_pSession->Wait(10);
        if (!m_Link.empty())
            unlink(m_Link.c_str());
    }
    void Run(const std::vector<std::string>& command)
    {
        CChildProcess child(AsNobody(command));
        ASSERT_EQ(child.Wait(20), 0) << command[0] << " " << command[1] << ": " << child.Stderr();
    }

    std::string m_Link;
    std::unique_ptr<CChildProcess> m_pSession;
    std::unique_ptr<CChildProcess> m_pDaemon;
};
}  // namespace

TEST_F(MateTest, TheThemeShowsTheCanyonAndDeactivatingEndsTheSaver)
{
    Run({"gsettings", "set", "org.mate.screensaver", "mode", "single"});
    Run({"gsettings", "set", "org.mate.screensaver", "themes", "['screensavers-kestrune']"});
    Run({"gsettings", "set", "org.mate.screensaver", "lock-enabled", "false"});
    m_pDaemon.reset(new CChildProcess(AsNobody({"mate-screensaver", "--no-daemon", "--debug"})));
    // Activated once the screen saver answers on the bus.
    ASSERT_TRUE(m_pDaemon->WaitForStderr("turning watcher: ON", 20)) << m_pDaemon->Stderr();
    bool active = false;
    for (int i = 0; i < 100 && !active; ++i)
    {
        CChildProcess activate(AsNobody({"mate-screensaver-command", "--activate"}));
        active = activate.Wait(10) == 0 && activate.Stderr().find("not running") == std::string::npos;
        if (!active)
            usleep(100 * 1000);
    }
    ASSERT_TRUE(active) << m_pDaemon->Stderr();
    ASSERT_EQ(WaitForSavers(1, 20).size(), 1u) << m_pDaemon->Stderr();
    ASSERT_TRUE(m_pDaemon->WaitForStderr("--root'", 1)) << m_pDaemon->Stderr();
    // Its first frames, drawn after the scene loaded.
    const double end = CChildProcess::Now() + 20;
    while (Picture(0).m_dLit < 0.9 && CChildProcess::Now() < end)
        usleep(100 * 1000);
    usleep(300 * 1000);
    ExpectCanyon(Picture(0));
    // MATE passes neither ALSOFT_CONF nor XDG_RUNTIME_DIR on; the sound
    // goes where the user's own OpenAL configuration says.
    EXPECT_EQ(ProcessesWritingSound(), 1);

    Run({"mate-screensaver-command", "--deactivate"});
    EXPECT_TRUE(WaitForSavers(0, 5).empty()) << m_pDaemon->Stderr();
    // MATE notes a saver that ended with a status other than 0.
    ASSERT_TRUE(m_pDaemon->WaitForStderr("Job died", 5)) << m_pDaemon->Stderr();
    EXPECT_EQ(m_pDaemon->Stderr().find("Wait on child process failed"), std::string::npos) << m_pDaemon->Stderr();
}

namespace
{
// xsecurelock with the program as its saver; it locks at once and stays
// locked until it is ended (the test never authenticates).
class XSecureLockTest : public CNobodySaverTest
{
protected:
    void SetUp() override { SetUpFor({"xsecurelock", "xdotool"}); }
    void TearDown() override { Unlock(); }
    void Lock(const std::string& screen, const std::vector<std::string>& env)
    {
        StartServer({screen});
        std::vector<std::string> all = {"XSECURELOCK_SAVER=" + m_Dir.Path() + "/kestrune"};
        all.insert(all.end(), env.begin(), env.end());
        m_pLocker.reset(new CChildProcess(AsNobody({"xsecurelock"}, all)));
    }
    void WaitForViews(int views)
    {
        const double end = CChildProcess::Now() + 30;
        while (Count(m_pLocker->Stderr(), "view 0 started") < views && CChildProcess::Now() < end)
            m_pLocker->WaitForStderr("\x01", 0.2);
        ASSERT_EQ(Count(m_pLocker->Stderr(), "view 0 started"), views) << m_pLocker->Stderr();
    }
    // Ending xsecurelock ends its savers, each view stopping cleanly.
    void Unlock()
    {
        if (!m_pLocker)
            return;
        m_pLocker->Signal(SIGTERM);
        m_pLocker->Wait(10);
        EXPECT_TRUE(WaitForSavers(0, 5).empty());
        EXPECT_EQ(Count(m_pLocker->Stderr(), "stopped after"), Count(m_pLocker->Stderr(), "view 0 started"))
            << m_pLocker->Stderr();
        m_pLocker.reset();
    }

    std::unique_ptr<CChildProcess> m_pLocker;
};
}  // namespace

// The password prompt, opened by a key and closed by its time-out, resets
// the saver: the same processes fly on, and none starts again. Both ways
// xsecurelock runs a saver: through its multiplexer, one per monitor (the
// default), and as its one global saver.
TEST_F(XSecureLockTest, ResetsOnClosingThePromptLeaveTheSaverRunning)
{
    for (bool global : {false, true})
    {
        SCOPED_TRACE(global ? "XSECURELOCK_GLOBAL_SAVER" : "XSECURELOCK_SAVER");
        std::vector<std::string> env = {"XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE=1", "XSECURELOCK_AUTH_TIMEOUT=1"};
        if (global)
            env.push_back("XSECURELOCK_GLOBAL_SAVER=" + m_Dir.Path() + "/kestrune");
        Lock("320x240x24", env);
        WaitForViews(1);
        const std::vector<pid_t> savers = WaitForSavers(1, 5);
        ASSERT_EQ(savers.size(), 1u);
        ExpectCanyon(Picture(0));
        CChildProcess key({"xdotool", "key", "space"}, {"DISPLAY=" + m_pServer->Display()});
        ASSERT_EQ(key.Wait(10), 0) << key.Stderr();
        // The reset follows the prompt's end.
        ASSERT_TRUE(m_pLocker->WaitForStderr("AUTH_TIMEOUT", 10)) << m_pLocker->Stderr();
        usleep(500 * 1000);
        EXPECT_EQ(Count(m_pLocker->Stderr(), "AUTH_TIMEOUT"), 1) << m_pLocker->Stderr();
        EXPECT_EQ(SaverProcesses(), savers) << m_pLocker->Stderr();
        EXPECT_EQ(Count(m_pLocker->Stderr(), "view 0 started"), 1) << m_pLocker->Stderr();
        Unlock();
    }
}

// Two monitors get a process each, and only the one at the origin plays
// sound. Xvfb gives its screen a single RandR monitor, so xsecurelock's own
// fallback for servers without RandR (XSECURELOCK_NO_XRANDR) makes the two:
// it splits a screen twice as wide as high into two.
TEST_F(XSecureLockTest, TwoMonitorsGetAProcessEachAndOneSound)
{
    Lock("640x240x24", {"XSECURELOCK_NO_XRANDR=1"});
    WaitForViews(2);
    const std::string log = m_pLocker->Stderr();
    EXPECT_EQ(Count(log, "frame 0,0 320x240"), 1) << log;
    EXPECT_EQ(Count(log, "frame 320,0 320x240"), 1) << log;
    EXPECT_EQ(Count(log, "sound 1"), 1) << log;
    EXPECT_EQ(WaitForSavers(2, 5).size(), 2u);
    usleep(500 * 1000);
    EXPECT_EQ(ProcessesWritingSound(), 1);
    ExpectCanyon(Picture(0, 0, 320));
    ExpectCanyon(Picture(0, 320, 640));
}
