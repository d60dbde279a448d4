// kestrune --daemon on KWin 5.27 (kwin_wayland --virtual, run as nobody from
// a copy of the binary: the installed one carries a file capability, which
// a process that changed its user may not take on). KWin offers
// ext_idle_notifier_v1 before org_kde_kwin_idle; user activity comes
// through org_kde_kwin_idle's simulate_user_activity (wayland-activity), as
// KWin keeps its fake input to clients it knows.
#include "daemon/DaemonTest.h"

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs a KWin of its own for each test. SetUp starts it as nobody and returns once its socket
// exists, Session gives clients the environment that leads to that socket, and TearDown ends it.
class KWinDaemonTest : public CDaemonTest
{
protected:
    void SetUp() override
    {
        const passwd* nobody = getpwnam("nobody");
        // Root is needed for the chown and for setpriv to change the user.
        if (!Installed("kwin_wayland") || !Installed("setpriv") || getuid() != 0 || !nobody)
            GTEST_SKIP() << "needs root, the user nobody, setpriv and kwin_wayland";
        const std::string& d = m_Dir.Path();
        // nobody has to pass through this directory to reach the copied binary and the runtime
        // directory.
        chmod(d.c_str(), 0755);
        ASSERT_EQ(std::system(("cp \"$(command -v kwin_wayland)\" '" + d + "/'").c_str()), 0);
        m_Runtime = d + "/runtime";
        mkdir(m_Runtime.c_str(), 0700);
        // KWin creates its socket in here as nobody, so the directory that root just made must
        // belong to that user.
        ASSERT_EQ(chown(m_Runtime.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // setpriv and env each replace themselves with the next command, so this child becomes
        // KWin itself and TearDown's SIGTERM reaches it directly. --pdeathsig ends it should the
        // test die first.
        m_pKWin.reset(new CChildProcess(
            {"setpriv", "--reuid", std::to_string(nobody->pw_uid), "--regid", std::to_string(nobody->pw_gid),
             "--clear-groups", "--pdeathsig", "TERM", "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + m_Runtime,
             "XDG_RUNTIME_DIR=" + m_Runtime, "QT_QPA_PLATFORM=offscreen", d + "/kwin_wayland", "--virtual",
             "--no-lockscreen", "--width", "320", "--height", "240", "--socket", "wayland-kw"}));
        struct stat st;
        const double end = CChildProcess::Now() + 20;
        // Looks every 50 ms for up to 20 seconds and gives up early if KWin exits; the stat after
        // the loop decides which it was.
        while (stat((m_Runtime + "/wayland-kw").c_str(), &st) != 0 && CChildProcess::Now() < end && m_pKWin->Running())
            usleep(50 * 1000);
        ASSERT_EQ(stat((m_Runtime + "/wayland-kw").c_str(), &st), 0) << m_pKWin->Stderr();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no KWin to end.
        if (!m_pKWin)
            return;
        m_pKWin->Signal(SIGTERM);
        m_pKWin->Wait(10);
    }
    std::vector<std::string> Session() const
    {
        // The empty DISPLAY keeps an X display of the surrounding environment from being offered.
        return {"XDG_RUNTIME_DIR=" + m_Runtime, "WAYLAND_DISPLAY=wayland-kw", "DISPLAY="};
    }

    std::string m_Runtime;
    std::unique_ptr<CChildProcess> m_pKWin;
};
}  // namespace

TEST_F(KWinDaemonTest, IdleStartsTheSaverAndUserActivityEndsIt)
{
    std::unique_ptr<CChildProcess> daemon = Daemon(Session());
    ASSERT_TRUE(daemon->WaitForStderr("view 0 started", 20)) << daemon->Stderr() << m_pKWin->Stderr();
    EXPECT_NE(daemon->Stderr().find("daemon: watching ext_idle_notifier_v1"), std::string::npos);
    // Keeps the path up to and including its last slash; with no slash, npos + 1 wraps to 0 and
    // bin is empty.
    const std::string bin = KestruneProgram().substr(0, KestruneProgram().rfind('/') + 1);
    CChildProcess activity({bin + "wayland-activity"}, Env(Session()));
    ASSERT_EQ(activity.Wait(10), 0) << activity.Stderr();
    EXPECT_TRUE(daemon->WaitForStderr("daemon: saver ended", 5)) << daemon->Stderr();
    // The activity was sent through org_kde_kwin_idle, yet it has to arrive as a resume on the
    // protocol the daemon watches.
    EXPECT_NE(daemon->Stderr().find("daemon: active (ext_idle_notification_v1.resumed)"), std::string::npos)
        << daemon->Stderr();
    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->Wait(10), 0);
}
