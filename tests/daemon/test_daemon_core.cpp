// The idle daemon's parts that need no session: the delay's durations, the
// options it takes and passes on to the saver, one daemon per session, and
// a session without any idle source.
#include "app/Daemon.h"
#include "app/Options.h"
#include "daemon/IdleDelay.h"
#include "daemon/SessionLockFile.h"

#include "support/ChildProcess.h"
#include "support/KestruneProgram.h"
#include "support/ParseArgs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

TEST(IdleDelay, DurationsInSecondsMinutesOrPlainMinutes)
{
    // A bare number counts minutes, so "10" is 600 seconds. The longest delay accepted is 7200
    // seconds: "120" and "7200s" pass, while "121" (7260 seconds) and "7201s" are refused.
    struct
    {
        const char* text;
        int seconds;  // -1: refused
    } cases[] = {
        {"90s", 90}, {"5m", 300}, {"10", 600},  {"1s", 1},     {"120", 7200}, {"7200s", 7200},
        {"121", -1}, {"7201s", -1}, {"0", -1},  {"0s", -1},    {"", -1},      {"-1", -1},
        {"5x", -1},  {"5 m", -1},  {" 5", -1},  {"1.5m", -1},  {"m", -1},     {"99999999999999999999", -1},
    };
    for (const auto& c : cases)
    {
        // Starting from -1, an accepted text that left the value unwritten would fail the second
        // check. For a refused text only the return value is checked, not what is left in seconds.
        int seconds = -1;
        EXPECT_EQ(ParseIdleDuration(c.text, seconds), c.seconds >= 0) << c.text;
        if (c.seconds >= 0)
        {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(IdleDelay, TheOptionOverridesTheStoredMinutesForOneRun)
{
    SOptions options;
    std::string error;
    SCONFIG config;
    EXPECT_EQ(IdleDelaySeconds(config, options.m_Overrides), 600);  // the default, 10 minutes
    // The stored delay is in minutes and the result in seconds: 3 gives 180.
    config.m_nStartAfter = 3;
    EXPECT_EQ(IdleDelaySeconds(config, options.m_Overrides), 180);
    ASSERT_EQ(Parse({"--daemon", "--idle-after", "2s"}, options, error), kParseRun) << error;
    EXPECT_EQ(options.m_nMode, kModeDaemon);
    // The override wins over the 180 seconds that the record still asks for.
    EXPECT_EQ(IdleDelaySeconds(config, options.m_Overrides), 2);
    // The record's minutes stay as stored: the override is in seconds.
    options.m_Overrides.Apply(config);
    EXPECT_EQ(config.m_nStartAfter, 3);

    SOptions bad;
    EXPECT_EQ(Parse({"--daemon", "--idle-after", "3h"}, bad, error), kParseError);
    EXPECT_NE(error.find("bad idle-after '3h' (expected 90s, 5m or minutes"), std::string::npos) << error;
    EXPECT_EQ(Parse({"--daemon", "--fullscreen"}, bad, error), kParseError);
    EXPECT_NE(error.find("exclude each other"), std::string::npos) << error;
}

TEST(IdleDaemon, TheSaverGetsTheOptionsThatConcernIt)
{
    SOptions options;
    std::string error;
    ASSERT_EQ(Parse({"--daemon", "--idle-after", "5m", "--no-sound", "--volume", "70", "--pack", "/p/media.dat",
                     "--wayland", "--battery-fps", "20"},
                    options, error),
              kParseRun)
        << error;
    // The vectors are compared in order, and that order is SaverArguments' own, not the command
    // line's: --no-sound was given before --volume and comes out after it. --daemon and
    // --idle-after stay with the daemon, and --fullscreen is added though nobody asked for it.
    const std::vector<std::string> expected = {"--fullscreen", "--volume", "70", "--no-sound", "--battery-fps", "20",
                                               "--pack", "/p/media.dat", "--wayland"};
    EXPECT_EQ(SaverArguments(options), expected);
    SOptions plain;
    ASSERT_EQ(Parse({"--daemon"}, plain, error), kParseRun);
    EXPECT_EQ(SaverArguments(plain), std::vector<std::string>{"--fullscreen"});
}

TEST(SessionLockFile, OneHolderPerSessionAndNeverThroughALink)
{
    CTempDir dir;
    {
        // The inner block matters: its end destroys the three objects, and the Acquire after it
        // relies on the lock having gone with them. All three live in this one process, so the
        // lock has to keep out a second object of the same process too, and the holder reported is
        // this process's own pid.
        CSessionLockFile first, second, other;
        ASSERT_EQ(first.Acquire(dir.Path(), "wayland-1"), CSessionLockFile::kHeld);
        EXPECT_EQ(second.Acquire(dir.Path(), "wayland-1"), CSessionLockFile::kTaken);
        EXPECT_EQ(second.Holder(), getpid());
        EXPECT_EQ(other.Acquire(dir.Path(), ":0"), CSessionLockFile::kHeld);  // another session
        // The colon of ":0" becomes an underscore in the file name, hence "_0".
        EXPECT_EQ(other.Path(), dir.Path() + "/kestrune-daemon-_0.lock");
    }
    // The lock goes with its holder; the file it leaves is no obstacle.
    CSessionLockFile again;
    EXPECT_EQ(again.Acquire(dir.Path(), "wayland-1"), CSessionLockFile::kHeld);

    // The link dangles on purpose: an open that followed it could create the target. The lstat
    // below must fail, which shows that nothing was made at the other end.
    ASSERT_EQ(symlink((dir.Path() + "/elsewhere").c_str(), (dir.Path() + "/kestrune-daemon-x.lock").c_str()), 0);
    CSessionLockFile linked;
    EXPECT_EQ(linked.Acquire(dir.Path(), "x"), CSessionLockFile::kNoPlace);
    struct stat st;
    EXPECT_NE(lstat((dir.Path() + "/elsewhere").c_str(), &st), 0);
    CSessionLockFile nowhere;
    // With no directory to put the file in, the answer is kNoPlace, as for the link, and not
    // kTaken.
    EXPECT_EQ(nowhere.Acquire("", "x"), CSessionLockFile::kNoPlace);
}

// Without a compositor, an X display or a session bus there is nothing to
// watch: one line that names what was looked for, and status 1.
TEST(IdleDaemon, ASessionWithoutIdleSourceSaysWhatItLookedFor)
{
    CTempDir dir;
    // env -i drops the caller's WAYLAND_DISPLAY and DISPLAY, so a desktop the tests happen to run
    // on is not found. Both bus addresses name a socket that does not exist in the fresh
    // directory, so connecting to either bus fails.
    CChildProcess daemon({"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir.Path(), "XDG_RUNTIME_DIR=" + dir.Path(),
                          "DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir.Path() + "/none",
                          "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + dir.Path() + "/none", KestruneProgram(), "--daemon"});
    EXPECT_EQ(daemon.Wait(20), 1);
    // The whole of standard error is compared, so one extra line of output, such as a library's
    // warning, fails the test.
    EXPECT_EQ(daemon.Stderr(),
              "kestrune: no idle source in this session; looked for org.gnome.Mutter.IdleMonitor (no session bus), "
              "MIT-SCREEN-SAVER (X11) (no X display)\n");
}
