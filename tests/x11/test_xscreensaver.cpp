// The saver under the real XScreenSaver daemon on Xvfb. The daemon refuses
// to start programs as root, so it runs as the unprivileged user "nobody"
// with a copy of the program and the pack in a folder that user can read. A
// small wrapper records the program's exit status, and the daemon's stderr
// carries the program's KESTRUNE_DEBUG_VIEWS lines.
#include "support/FileBytes.h"

#include "x11/NobodySaverTest.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>

namespace
{
class XScreenSaverTest : public CNobodySaverTest
{
protected:
    void SetUp() override
    {
        SetUpFor({"xscreensaver"});
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string& d = m_Dir.Path();
        // Forwards the daemon's signals and writes the program's status.
        std::ofstream(d + "/kestrune-run") << "#!/bin/sh\n"
                                              "dir=$(dirname \"$0\")\n"
                                              "\"$dir/kestrune\" \"$@\" &\n"
                                              "child=$!\n"
                                              "trap 'kill -TERM $child' TERM INT HUP\n"
                                              "wait $child; status=$?\n"
                                              "while kill -0 $child 2>/dev/null; do wait $child; status=$?; done\n"
                                              "echo $status > \"$dir/out/status.$child\"\n";
        chmod((d + "/kestrune-run").c_str(), 0755);
        std::ofstream(d + "/home/.xscreensaver") << "mode: one\nselected: 0\ntimeout: 0:30:00\nfade: False\n"
                                                    "unfade: False\nsplash: False\nlock: False\n"
                                                    "programs: GL: " << d << "/kestrune-run -root \\n\n";
    }
    void TearDown() override
    {
        if (m_pDaemon)
        {
            m_pDaemon->Signal(SIGTERM);
            m_pDaemon->Wait(10);
        }
    }
    // The daemon on a new server.
    void StartDaemon(const std::vector<std::string>& screens)
    {
        StartServer(screens);
        m_pDaemon.reset(new CChildProcess(AsNobody({"xscreensaver", "-no-splash", "-verbose"})));
        ASSERT_TRUE(m_pDaemon->WaitForStderr("running", 20)) << m_pDaemon->Stderr();
    }
    // Blanks the screen with "activate" or with "select N": one process per
    // screen, each with its one view.
    void Blank(int views, const std::vector<std::string>& blank = {"-activate"})
    {
        std::vector<std::string> command = {"xscreensaver-command"};
        command.insert(command.end(), blank.begin(), blank.end());
        // The daemon says it runs a moment before it answers commands: until
        // then xscreensaver-command finds no screensaver on the display.
        const double until = CChildProcess::Now() + 10;
        std::unique_ptr<CChildProcess> activate;
        int status = -1;
        do
        {
            if (activate)
                usleep(200000);
            activate.reset(new CChildProcess(AsNobody(command)));
            status = activate->Wait(20);
        } while (status != 0 && activate->Stderr().find("no screensaver is running") != std::string::npos &&
                 CChildProcess::Now() < until);
        ASSERT_EQ(status, 0) << activate->Stderr();
        ASSERT_TRUE(m_pDaemon->WaitForStderr("view 0 started", 20)) << m_pDaemon->Stderr();
        const double end = CChildProcess::Now() + 20;
        while (Count(m_pDaemon->Stderr(), "view 0 started") < views && CChildProcess::Now() < end)
            m_pDaemon->WaitForStderr("\x01", 0.2);
        ASSERT_EQ(Count(m_pDaemon->Stderr(), "view 0 started"), views) << m_pDaemon->Stderr();
    }
    void Deactivate(int views)
    {
        CChildProcess deactivate(AsNobody({"xscreensaver-command", "-deactivate"}));
        ASSERT_EQ(deactivate.Wait(20), 0) << deactivate.Stderr();
        const double end = CChildProcess::Now() + 10;
        while (Statuses().size() < static_cast<size_t>(views) && CChildProcess::Now() < end)
            usleep(50000);
        std::vector<std::string> statuses = Statuses();
        ASSERT_EQ(statuses.size(), static_cast<size_t>(views)) << m_pDaemon->Stderr();
        for (const std::string& status : statuses)
            EXPECT_EQ(status, "0\n") << m_pDaemon->Stderr();
    }
    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> found;
        DIR* dir = opendir((m_Dir.Path() + "/out").c_str());
        while (dirent* e = dir ? readdir(dir) : nullptr)
            if (std::string(e->d_name).rfind("status.", 0) == 0)
                found.push_back(ReadFileBytes(m_Dir.Path() + "/out/" + e->d_name));
        if (dir)
            closedir(dir);
        return found;
    }

    std::unique_ptr<CChildProcess> m_pDaemon;
};
}  // namespace

TEST_F(XScreenSaverTest, DaemonRunsTheSaverWhichDrawsAndExitsCleanlyOnDeactivate)
{
    StartDaemon({"320x240x24"});
    Blank(1);
    usleep(500000);
    ExpectCanyon(Picture(0));
    Deactivate(1);
}

TEST_F(XScreenSaverTest, WithTwoScreensOnlyOneProcessWritesSound)
{
    StartDaemon({"320x240x24", "200x150x24"});
    Blank(2);
    usleep(500000);
    EXPECT_EQ(ProcessesWritingSound(), 1);
    EXPECT_EQ(Count(m_pDaemon->Stderr(), "sound 1"), 1) << m_pDaemon->Stderr();
    Deactivate(2);
}

// A user without ~/.xscreensaver runs `kestrune --register` while the
// daemon runs: the daemon then starts Kestrune as the first program of its
// list, and XScreenSaver's own programs follow it.
TEST_F(XScreenSaverTest, RegisterPutsTheSaverFirstInTheUsersListAndKeepsTheSystemsPrograms)
{
    unlink((m_Dir.Path() + "/home/.xscreensaver").c_str());
    // Without the seconds of fading, through the user's resources.
    std::ofstream(m_Dir.Path() + "/resources") << "*fade: False\n*unfade: False\n";
    m_Env = {"XENVIRONMENT=" + m_Dir.Path() + "/resources"};
    StartDaemon({"320x240x24"});
    CChildProcess registered(AsNobody({"kestrune", "--register"}));
    ASSERT_EQ(registered.Wait(10), 0) << registered.Stderr();
    Blank(1, {"-select", "1"});
    EXPECT_NE(m_pDaemon->Stderr().find("forked \"kestrune --root\""), std::string::npos) << m_pDaemon->Stderr();
    CChildProcess second(AsNobody({"xscreensaver-command", "-select", "2"}));
    ASSERT_EQ(second.Wait(20), 0) << second.Stderr();
    // The next program forked (after the probe xscreensaver-gl-visual and
    // Kestrune) is the system list's first.
    const double end = CChildProcess::Now() + 20;
    while (Count(m_pDaemon->Stderr(), "forked \"") < 3 && CChildProcess::Now() < end)
        m_pDaemon->WaitForStderr("\x01", 0.2);
    const std::string log = m_pDaemon->Stderr();
    const size_t last = log.rfind("forked \"");
    ASSERT_NE(last, std::string::npos) << log;
    EXPECT_EQ(log.compare(last, 13, "forked \"maze "), 0) << log;
}

// A user in "one saver" mode keeps the saver chosen before `--register`:
// the daemon still starts the second program of the old list.
TEST_F(XScreenSaverTest, RegisterKeepsTheSelectedProgram)
{
    std::ofstream(m_Dir.Path() + "/home/.xscreensaver")
        << "mode: one\nselected: 1\ntimeout: 0:30:00\nfade: False\nunfade: False\nsplash: False\nlock: False\n"
           "programs: maze -root \\n\\\n  GL: "
        << m_Dir.Path() << "/kestrune-run -root \\n\n";
    StartDaemon({"320x240x24"});
    CChildProcess registered(AsNobody({"kestrune", "--register"}));
    ASSERT_EQ(registered.Wait(10), 0) << registered.Stderr();
    EXPECT_NE(ReadFileBytes(m_Dir.Path() + "/home/.xscreensaver").find("\nselected: 2\n"), std::string::npos);
    Blank(1);
    const std::string log = m_pDaemon->Stderr();
    const size_t last = log.rfind("forked \"");
    ASSERT_NE(last, std::string::npos) << log;
    EXPECT_EQ(log.compare(last, 8 + m_Dir.Path().size() + 13, "forked \"" + m_Dir.Path() + "/kestrune-run"), 0)
        << log;
    Deactivate(1);
}
