// kestrune --daemon on GNOME's compositor: mutter, headless, on a D-Bus
// session of the test's own, everything run as the user nobody (a session
// bus lets in only its own user). Mutter offers no Wayland idle protocol,
// so the daemon watches org.gnome.Mutter.IdleMonitor; keys come through
// mutter's remote-desktop interface (mutter-key). GNOME's screen shield
// (org.gnome.ScreenSaver, gnome-shell's) is not there: its ActiveChanged
// signal is sent on the bus with gdbus, as the shell would send it. Idle
// inhibitors come from gnome-session, on a system bus of its own.
#include "daemon/DaemonTest.h"
#include "wayland/MutterKeyboard.h"

#include <csignal>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class GnomeDaemonTest : public CDaemonTest
{
protected:
    void SetUp() override
    {
        const std::string missing = FirstMissing({"mutter", "dbus-run-session", "gdbus", "setpriv"});
        const passwd* nobody = getpwnam("nobody");
        if (!missing.empty() || getuid() != 0 || !nobody)
            GTEST_SKIP() << "needs root, the user nobody, mutter, dbus-run-session, gdbus and setpriv"
                         << (missing.empty() ? "" : "; " + missing + " is not installed");
        m_nUid = nobody->pw_uid;
        m_nGid = nobody->pw_gid;
        const std::string& d = m_Dir.Path();
        chmod(d.c_str(), 0755);
        const std::string bin = KestruneProgram().substr(0, KestruneProgram().rfind('/') + 1);
        for (const char* file : {"kestrune", "kestrune-dbus.so", "media.dat", "mutter-key", "session-inhibit"})
            ASSERT_EQ(std::system(("cp '" + bin + file + "' '" + d + "/'").c_str()), 0);
        m_Runtime = d + "/runtime";
        mkdir(m_Runtime.c_str(), 0700);
        ASSERT_EQ(chown(m_Runtime.c_str(), m_nUid, m_nGid), 0);
    }
    // The session: mutter (and, with sessionManager, gnome-session on a
    // system bus of the session's own, with an empty session of its own),
    // then the bus's address for the test, then a wait for the test's word
    // to end it all.
    void StartSession(bool sessionManager = false)
    {
        const std::string& d = m_Dir.Path();
        std::ofstream script(d + "/session.sh");
        script << "mutter --headless --wayland --no-x11 --virtual-monitor 640x480 --wayland-display=wayland-k "
                  ">\"$RUNTIME/mutter.log\" 2>&1 &\n"
                  "M=$!\n"
                  "while [ ! -S \"$RUNTIME/wayland-k\" ] && kill -0 $M 2>/dev/null; do sleep 0.05; done\n";
        if (sessionManager)
        {
            mkdir((d + "/data").c_str(), 0755);
            mkdir((d + "/data/gnome-session").c_str(), 0755);
            mkdir((d + "/data/gnome-session/sessions").c_str(), 0755);
            std::ofstream(d + "/data/gnome-session/sessions/kestrune-test.session")
                << "[GNOME Session]\nName=Test\nRequiredComponents=\n";
            script << "dbus-daemon --session --address=\"unix:path=$RUNTIME/system-bus\" --fork --print-pid "
                      ">\"$RUNTIME/system-bus.pid\"\n"
                      "DBUS_SYSTEM_BUS_ADDRESS=\"unix:path=$RUNTIME/system-bus\" XDG_CONFIG_DIRS="
                   << d << "/data XDG_DATA_DIRS=" << d
                   << "/data:/usr/share /usr/libexec/gnome-session-binary --builtin --session=kestrune-test "
                           ">\"$RUNTIME/gnome-session.log\" 2>&1 &\n"
                           "G=$!\n"
                           "until gdbus introspect --session --dest org.gnome.SessionManager "
                           "--object-path /org/gnome/SessionManager >/dev/null 2>&1; do sleep 0.1; done\n";
        }
        script << "echo \"$DBUS_SESSION_BUS_ADDRESS\" >\"$RUNTIME/bus\"\n"
                  "while [ ! -e \"$RUNTIME/stop\" ] && kill -0 $M 2>/dev/null; do sleep 0.1; done\n"
                  "kill $M $G $(cat \"$RUNTIME/system-bus.pid\" 2>/dev/null) 2>/dev/null; wait\n";
        script.close();
        m_pSession.reset(new CChildProcess(AsNobody({"dbus-run-session", "--", "sh", d + "/session.sh"})));
        const double end = CChildProcess::Now() + 20;
        while (m_Bus.empty() && CChildProcess::Now() < end && m_pSession->Running())
        {
            std::getline(std::ifstream(m_Runtime + "/bus"), m_Bus);
            usleep(50 * 1000);
        }
        ASSERT_FALSE(m_Bus.empty()) << m_pSession->Stderr() << MutterLog();
        // The seat keeps a keyboard, as a desktop's does: a keyboard made
        // just before its key would reach only a saver that read the new
        // device in time.
        m_pKeyboard.reset(new CMutterKeyboard(
            std::unique_ptr<CChildProcess>(new CChildProcess(AsNobody({d + "/mutter-key", "--hold"})))));
        ASSERT_TRUE(m_pKeyboard->Holding()) << m_pKeyboard->Errors() << MutterLog();
    }
    void TearDown() override
    {
        m_pKeyboard.reset();
        if (!m_pSession)
            return;
        std::ofstream(m_Runtime + "/stop").flush();
        m_pSession->Wait(10);
    }
    std::string MutterLog() const
    {
        std::stringstream text;
        text << std::ifstream(m_Runtime + "/mutter.log").rdbuf();
        return text.str();
    }
    // A command as nobody, in the session once it runs; setpriv runs it in
    // this very process and ends it should the test die.
    std::vector<std::string> AsNobody(const std::vector<std::string>& command) const
    {
        std::vector<std::string> args = {"setpriv", "--reuid", std::to_string(m_nUid), "--regid", std::to_string(m_nGid),
                                         "--clear-groups", "--pdeathsig", "TERM", "env", "-i",
                                         "PATH=/usr/bin:/bin", "HOME=" + m_Runtime, "RUNTIME=" + m_Runtime,
                                         "XDG_RUNTIME_DIR=" + m_Runtime, "XDG_CONFIG_HOME=" + m_Runtime,
                                         "KESTRUNE_DEBUG_VIEWS=1", "WAYLAND_DISPLAY=wayland-k"};
        if (!m_Bus.empty())
            args.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_Bus);
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }
    std::unique_ptr<CChildProcess> GnomeDaemon() const
    {
        return std::unique_ptr<CChildProcess>(new CChildProcess(
            AsNobody({m_Dir.Path() + "/kestrune", "--daemon", "--idle-after", "2s", "--no-sound"})));
    }
    int Tool(const std::vector<std::string>& command) const
    {
        CChildProcess tool(AsNobody(command));
        return tool.Wait(20);
    }
    // A key from the held keyboard: 0 once typed, as a tool's status.
    int Key() { return m_pKeyboard->Type() ? 0 : 1; }
    int Shield(bool active) const
    {
        return Tool({"gdbus", "emit", "--session", "--object-path", "/org/gnome/ScreenSaver", "--signal",
                     "org.gnome.ScreenSaver.ActiveChanged", active ? "true" : "false"});
    }

    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    std::string m_Runtime;
    std::string m_Bus;
    std::unique_ptr<CChildProcess> m_pSession;
    std::unique_ptr<CMutterKeyboard> m_pKeyboard;
};
}  // namespace

TEST_F(GnomeDaemonTest, TheIdleMonitorStartsTheSaverAKeyEndsItAndTheShieldTakesOver)
{
    StartSession();
    std::unique_ptr<CChildProcess> daemon = GnomeDaemon();
    ASSERT_TRUE(daemon->WaitForStderr("view 0 started", 20)) << daemon->Stderr() << MutterLog();
    EXPECT_NE(daemon->Stderr().find("daemon: watching org.gnome.Mutter.IdleMonitor"), std::string::npos);
    ASSERT_EQ(Key(), 0);
    EXPECT_TRUE(daemon->WaitForStderr("daemon: saver ended", 5)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("daemon: active (org.gnome.Mutter.IdleMonitor user-active watch)"),
              std::string::npos)
        << daemon->Stderr();

    // Idle again: the shield comes up and the saver gives way to it.
    ASSERT_TRUE(WaitForCount(*daemon, "view 0 started", 2, 15)) << daemon->Stderr();
    ASSERT_EQ(Shield(true), 0);
    EXPECT_TRUE(WaitForCount(*daemon, "daemon: saver ended", 2, 5)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("daemon: stopping the saver (the session locked)"), std::string::npos);
    // While locked no saver starts; after the unlock and the next input and
    // idle, one does.
    ASSERT_EQ(Key(), 0);
    EXPECT_FALSE(WaitForCount(*daemon, "daemon: saver started", 3, 3.5)) << daemon->Stderr();
    ASSERT_EQ(Shield(false), 0);
    ASSERT_EQ(Key(), 0);
    EXPECT_TRUE(WaitForCount(*daemon, "daemon: saver started", 3, 10)) << daemon->Stderr();
}

// Mutter going away ends the daemon and its saver, with status 0.
TEST_F(GnomeDaemonTest, TheCompositorGoingAwayEndsTheDaemon)
{
    StartSession();
    std::unique_ptr<CChildProcess> daemon = GnomeDaemon();
    ASSERT_TRUE(daemon->WaitForStderr("view 0 started", 20)) << daemon->Stderr() << MutterLog();
    std::ofstream(m_Runtime + "/stop").flush();
    EXPECT_EQ(daemon->Wait(10), 0) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("the idle daemon ends"), std::string::npos) << daemon->Stderr();
    EXPECT_EQ(Count(daemon->Stderr(), "view 0 stopped"), 1) << daemon->Stderr();
}

// gnome-session's idle inhibitor silences mutter's idle watch until it
// goes; the watch then fires, as the session has long been idle.
TEST_F(GnomeDaemonTest, GnomeSessionsInhibitorHoldsTheSaverOff)
{
    if (!Installed("/usr/libexec/gnome-session-binary"))
        GTEST_SKIP() << "gnome-session-binary is not installed";
    StartSession(true);
    CChildProcess inhibitor(AsNobody({m_Dir.Path() + "/session-inhibit"}));
    ASSERT_TRUE(inhibitor.WaitForStdout("inhibited", 10)) << inhibitor.Stderr();
    // gnome-session tells mutter of the inhibitor a moment later.
    usleep(500 * 1000);
    std::unique_ptr<CChildProcess> daemon = GnomeDaemon();
    EXPECT_FALSE(daemon->WaitForStderr("daemon: saver started", 4)) << daemon->Stderr();
    inhibitor.Signal(SIGTERM);
    inhibitor.Wait(5);
    EXPECT_TRUE(daemon->WaitForStderr("view 0 started", 10)) << daemon->Stderr();
}
