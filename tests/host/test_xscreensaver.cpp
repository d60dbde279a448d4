// The saver under the real XScreenSaver daemon on Xvfb. The daemon refuses
// to start programs as root, so it runs as the unprivileged user "nobody"
// with a copy of the program and the pack in a folder that user can read. A
// small wrapper records the program's exit status, and the daemon's stderr
// carries the program's KESTRUNE_DEBUG_VIEWS lines.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "host/KestruneProgram.h"
#include "host/TempDir.h"
#include "host/XvfbServer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

class XScreenSaverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const passwd* nobody = getpwnam("nobody");
        if (getuid() != 0 || !nobody || !OnPath("xscreensaver") || !OnPath("runuser"))
            GTEST_SKIP() << "needs root, the user nobody, runuser and xscreensaver";
        m_nUid = nobody->pw_uid;
        m_nGid = nobody->pw_gid;
        const std::string& d = m_Dir.Path();
        chmod(d.c_str(), 0755);
        const std::string bin = KestruneProgram().substr(0, KestruneProgram().rfind('/') + 1);
        for (const char* file : {"kestrune", "media.dat"})
            ASSERT_EQ(std::system(("cp '" + bin + file + "' '" + d + "/'").c_str()), 0);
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
        for (const char* folder : {"/home", "/out"})
        {
            mkdir((d + folder).c_str(), 0755);
            ASSERT_EQ(chown((d + folder).c_str(), m_nUid, m_nGid), 0);
        }
        std::ofstream(d + "/home/.xscreensaver") << "mode: one\nselected: 0\ntimeout: 0:30:00\nfade: False\n"
                                                    "unfade: False\nsplash: False\nlock: False\n"
                                                    "programs: GL: " << d << "/kestrune-run -root \\n\n";
        // Sound goes to a wave file; the process holding it open plays sound.
        std::ofstream(d + "/alsoft.conf") << "[general]\ndrivers=wave\n[wave]\nfile=" << d << "/out/sound.wav\n";
    }
    void TearDown() override
    {
        if (m_pDaemon)
        {
            m_pDaemon->Signal(SIGTERM);
            m_pDaemon->Wait(10);
        }
    }
    // A command as nobody on the server, with only the environment it needs
    // (and the extra variables).
    std::vector<std::string> AsNobody(const std::vector<std::string>& command) const
    {
        std::vector<std::string> args = {"runuser", "-u", "nobody", "--", "env", "-i", "PATH=" + m_Dir.Path() + ":/usr/bin:/bin",
                                         "HOME=" + m_Dir.Path() + "/home", "DISPLAY=" + m_pServer->Display(),
                                         "KESTRUNE_DEBUG_VIEWS=1", "ALSOFT_CONF=" + m_Dir.Path() + "/alsoft.conf"};
        args.insert(args.end(), m_Env.begin(), m_Env.end());
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }
    // The daemon on a new server, blanking the screen with "activate" or
    // with "select N".
    void StartDaemon(const std::vector<std::string>& screens, int views,
                     const std::vector<std::string>& blank = {"-activate"})
    {
        m_pServer.reset(new CXvfbServer(screens, false));
        ASSERT_TRUE(m_pServer->Ok()) << m_pServer->Stderr();
        m_pDaemon.reset(new CChildProcess(AsNobody({"xscreensaver", "-no-splash", "-verbose"})));
        ASSERT_TRUE(m_pDaemon->WaitForStderr("running", 20)) << m_pDaemon->Stderr();
        std::vector<std::string> command = {"xscreensaver-command"};
        command.insert(command.end(), blank.begin(), blank.end());
        CChildProcess activate(AsNobody(command));
        ASSERT_EQ(activate.Wait(20), 0) << activate.Stderr();
        ASSERT_TRUE(m_pDaemon->WaitForStderr("view 0 started", 20)) << m_pDaemon->Stderr();
        // One process per screen, each with its one view.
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
        while (dir)
        {
            dirent* e = readdir(dir);
            if (!e)
                break;
            if (std::string(e->d_name).rfind("status.", 0) == 0)
                found.push_back(ReadFileBytes(m_Dir.Path() + "/out/" + e->d_name));
        }
        if (dir)
            closedir(dir);
        return found;
    }
    // The running copies of the program, and how many hold the wave file open.
    int ProcessesWritingSound() const
    {
        int writers = 0;
        DIR* proc = opendir("/proc");
        while (dirent* e = proc ? readdir(proc) : nullptr)
        {
            const std::string pid = e->d_name;
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            char exe[4096] = {};
            if (readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof(exe) - 1) <= 0 ||
                std::string(exe) != m_Dir.Path() + "/kestrune")
                continue;
            DIR* fds = opendir(("/proc/" + pid + "/fd").c_str());
            bool writes = false;
            while (dirent* f = fds ? readdir(fds) : nullptr)
            {
                char target[4096] = {};
                if (readlink(("/proc/" + pid + "/fd/" + f->d_name).c_str(), target, sizeof(target) - 1) > 0 &&
                    std::string(target) == m_Dir.Path() + "/out/sound.wav")
                    writes = true;
            }
            if (fds)
                closedir(fds);
            writers += writes;
        }
        if (proc)
            closedir(proc);
        return writers;
    }
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    CTempDir m_Dir;
    std::vector<std::string> m_Env;
    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    std::unique_ptr<CXvfbServer> m_pServer;
    std::unique_ptr<CChildProcess> m_pDaemon;
};
}  // namespace

TEST_F(XScreenSaverTest, DaemonRunsTheSaverWhichDrawsAndExitsCleanlyOnDeactivate)
{
    StartDaemon({"320x240x24"}, 1);
    usleep(500000);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(m_pServer->Screenshot(0, pixels, width, height));
    size_t lit = 0;
    for (uint32_t p : pixels)
        lit += p != 0;
    EXPECT_GT(lit, pixels.size() / 2) << "the screen is black";
    Deactivate(1);
}

TEST_F(XScreenSaverTest, WithTwoScreensOnlyOneProcessWritesSound)
{
    StartDaemon({"320x240x24", "200x150x24"}, 2);
    usleep(500000);
    EXPECT_EQ(ProcessesWritingSound(), 1);
    EXPECT_EQ(Count(m_pDaemon->Stderr(), "sound 1"), 1) << m_pDaemon->Stderr();
    Deactivate(2);
}

// A user without ~/.xscreensaver runs `kestrune --register`: the daemon
// then starts Kestrune as the first program of its list, and XScreenSaver's
// own programs follow it.
TEST_F(XScreenSaverTest, RegisterPutsTheSaverFirstInTheUsersListAndKeepsTheSystemsPrograms)
{
    unlink((m_Dir.Path() + "/home/.xscreensaver").c_str());
    CChildProcess registered({"runuser", "-u", "nobody", "--", "env", "-i", "HOME=" + m_Dir.Path() + "/home",
                              m_Dir.Path() + "/kestrune", "--register"});
    ASSERT_EQ(registered.Wait(10), 0) << registered.Stderr();
    // Without the seconds of fading, through the user's resources.
    std::ofstream(m_Dir.Path() + "/resources") << "*fade: False\n*unfade: False\n";
    m_Env = {"XENVIRONMENT=" + m_Dir.Path() + "/resources"};
    StartDaemon({"320x240x24"}, 1, {"-select", "1"});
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
