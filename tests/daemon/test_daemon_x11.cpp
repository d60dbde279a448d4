// kestrune --daemon on Xvfb: the MIT-SCREEN-SAVER extension's idle time
// starts the saver and xdotool's pointer motion ends it; with XScreenSaver
// running on the display, the daemon leaves the screen to it.
#include "daemon/DaemonTest.h"
#include "x11/XvfbServer.h"

#include <csignal>
#include <fstream>
#include <regex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class X11DaemonTest : public CDaemonTest
{
protected:
    void SetUp() override
    {
        const std::string missing = FirstMissing({"Xvfb", "xdotool"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        m_pServer.reset(new CXvfbServer({"320x240x24"}, false));
        ASSERT_TRUE(m_pServer->Ok()) << m_pServer->Stderr();
    }
    std::vector<std::string> Session() const
    {
        return {"DISPLAY=" + m_pServer->Display(), "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "XDG_RUNTIME_DIR=" + m_Dir.Path()};
    }

    std::unique_ptr<CXvfbServer> m_pServer;
};
}  // namespace

TEST_F(X11DaemonTest, IdleStartsTheSaverAndPointerMotionEndsIt)
{
    std::unique_ptr<CChildProcess> daemon = Daemon(Session());
    ASSERT_TRUE(daemon->WaitForStderr("view 0 started", 15)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("daemon: watching MIT-SCREEN-SAVER (X11)"), std::string::npos);
    usleep(500 * 1000);
    CChildProcess motion({"xdotool", "mousemove", "100", "100"}, Session());
    ASSERT_EQ(motion.Wait(10), 0);
    EXPECT_TRUE(daemon->WaitForStderr("daemon: saver ended", 5)) << daemon->Stderr();
    EXPECT_TRUE(daemon->WaitForStderr("daemon: active", 5)) << daemon->Stderr();
    EXPECT_TRUE(WaitForCount(*daemon, "daemon: saver started", 2, 10)) << daemon->Stderr();
    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->Wait(10), 0);
}

// The X server going away ends the daemon and its saver, with status 0.
TEST_F(X11DaemonTest, TheDisplayClosingEndsTheDaemon)
{
    std::unique_ptr<CChildProcess> daemon = Daemon(Session(), "60s");
    ASSERT_TRUE(daemon->WaitForStderr("daemon: watching MIT-SCREEN-SAVER", 15)) << daemon->Stderr();
    m_pServer->Stop();
    EXPECT_EQ(daemon->Wait(10), 0);
    EXPECT_NE(daemon->Stderr().find("kestrune: the session went away; the idle daemon ends"), std::string::npos)
        << daemon->Stderr();
}

// XScreenSaver runs Kestrune itself: the daemon says so and leaves.
TEST_F(X11DaemonTest, WithXScreenSaverRunningTheDaemonLeaves)
{
    const passwd* nobody = getpwnam("nobody");
    if (!Installed("xscreensaver") || !Installed("runuser") || getuid() != 0 || !nobody)
        GTEST_SKIP() << "needs xscreensaver, runuser and root (XScreenSaver runs as nobody)";
    const std::string home = m_Dir.Path() + "/home";
    chmod(m_Dir.Path().c_str(), 0755);
    mkdir(home.c_str(), 0755);
    ASSERT_EQ(chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    CChildProcess xscreensaver({"runuser", "-u", "nobody", "--", "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home,
                                "DISPLAY=" + m_pServer->Display(), "xscreensaver", "-no-splash"});
    const double end = CChildProcess::Now() + 15;
    while (CChildProcess::Now() < end)
    {
        CChildProcess ask({"xscreensaver-command", "-version"}, Session());
        if (ask.Wait(10) == 0)
            break;
        usleep(100 * 1000);
    }
    std::unique_ptr<CChildProcess> daemon = Daemon(Session());
    EXPECT_EQ(daemon->Wait(10), 0);
    EXPECT_NE(daemon->Stderr().find(
                  "kestrune: XScreenSaver already runs the screen saver in this session; the idle daemon is not needed\n"),
              std::string::npos)
        << daemon->Stderr();
    EXPECT_EQ(daemon->Stderr().find("daemon: watching"), std::string::npos);
}

// A saver that cannot start, or that crashes, is told once; after the next
// input and idle the daemon tries again.
TEST_F(X11DaemonTest, ASaverThatFailsOrCrashesIsToldAndTheNextIdleTriesAgain)
{
    // The pack is there when the daemon starts and gone when its saver does.
    const std::string pack = m_Dir.Path() + "/gone.dat";
    std::ofstream(pack).flush();
    std::unique_ptr<CChildProcess> failing =
        Kestrune({"--daemon", "--idle-after", "2s", "--no-sound", "--pack", pack}, Session());
    ASSERT_TRUE(failing->WaitForStderr("daemon: watching", 10)) << failing->Stderr();
    unlink(pack.c_str());
    ASSERT_TRUE(failing->WaitForStderr("the next idle tries again", 15)) << failing->Stderr();
    EXPECT_NE(failing->Stderr().find("kestrune: the saver ended with status 1; the next idle tries again\n"),
              std::string::npos)
        << failing->Stderr();
    EXPECT_TRUE(failing->Running());
    failing->Signal(SIGTERM);
    EXPECT_EQ(failing->Wait(10), 0);

    std::unique_ptr<CChildProcess> daemon = Daemon(Session(), "1s");
    ASSERT_TRUE(daemon->WaitForStderr("view 0 started", 15)) << daemon->Stderr();
    const std::smatch started = Lines(daemon->Stderr(), std::regex("saver started \\(pid (\\d+)\\)")).at(0);
    // As the kernel ends a process that runs out of memory (a fault would
    // be caught by the sanitizers' own handler there).
    kill(std::stoi(started[1]), SIGKILL);
    ASSERT_TRUE(daemon->WaitForStderr("the next idle tries again", 5)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("kestrune: the saver was killed by signal 9 (Killed)"),
              std::string::npos)
        << daemon->Stderr();
    CChildProcess motion({"xdotool", "mousemove", "50", "50"}, Session());
    ASSERT_EQ(motion.Wait(10), 0);
    EXPECT_TRUE(WaitForCount(*daemon, "view 0 started", 2, 10)) << daemon->Stderr();
}
