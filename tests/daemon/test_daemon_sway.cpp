// kestrune --daemon on a headless sway 1.7, which offers org_kde_kwin_idle:
// idle starts the saver, a key (wtype's) ends it and the daemon watches
// again; a window with inhibit_idle holds the saver off; swaylock takes over
// from the saver and shows on top.
#include "daemon/DaemonTest.h"
#include "wayland/SwayCompositor.h"

#include <csignal>

namespace
{
const char* const kSaverStarted = "daemon: saver started";
const char* const kSaverEnded = "daemon: saver ended";
const char* const kViewStarted = "view 0 started";

class SwayDaemonTest : public CDaemonTest
{
protected:
    void SetUp() override
    {
        const std::string missing = FirstMissing({"sway", "swaymsg", "grim", "wtype"});
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        m_pSway.reset(new CSwayCompositor({"output HEADLESS-1 mode 320x240"}));
        ASSERT_TRUE(m_pSway->Ok()) << m_pSway->Log();
    }
    std::vector<std::string> Session() const { return m_pSway->ClientEnv(); }
    // The share of HEADLESS-1's pixels that are this colour.
    double Share(uint32_t colour) const
    {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!m_pSway->Screenshot("HEADLESS-1", pixels, width, height))
            return -1;
        size_t n = 0;
        for (uint32_t p : pixels)
            n += p == colour;
        return double(n) / pixels.size();
    }
    // A key through a virtual keyboard of wtype's.
    int Key() const { return m_pSway->Tool({"wtype", "-k", "space"}); }

    std::unique_ptr<CSwayCompositor> m_pSway;
};
}  // namespace

TEST_F(SwayDaemonTest, IdleStartsTheSaverAKeyEndsItAndItWatchesAgain)
{
    std::unique_ptr<CChildProcess> daemon = Daemon(Session());
    ASSERT_TRUE(daemon->WaitForStderr(kViewStarted, 15)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("daemon: watching org_kde_kwin_idle"), std::string::npos);
    // The view's first whole frame follows its start by a turn of the loop.
    EXPECT_TRUE(daemon->WaitForStderr("view 0 drew its first frame", 10)) << daemon->Stderr();
    EXPECT_LT(Share(0x000000), 0.5) << "the saver does not show";

    // One daemon per session: a second start says so and leaves.
    std::unique_ptr<CChildProcess> second = Kestrune({"--daemon"}, Session());
    EXPECT_EQ(second->Wait(10), 0);
    EXPECT_NE(second->Stderr().find("the idle daemon already runs in this session (pid "), std::string::npos)
        << second->Stderr();

    ASSERT_EQ(Key(), 0);
    EXPECT_TRUE(daemon->WaitForStderr(kSaverEnded, 5)) << daemon->Stderr();
    EXPECT_TRUE(daemon->Running());
    // Idle once more after the key: a new saver.
    EXPECT_TRUE(WaitForCount(*daemon, kSaverStarted, 2, 10)) << daemon->Stderr();
    EXPECT_TRUE(WaitForCount(*daemon, kViewStarted, 2, 10)) << daemon->Stderr();

    // A stop signal ends the daemon and its saver.
    daemon->Signal(SIGTERM);
    EXPECT_EQ(daemon->Wait(10), 0);
    EXPECT_EQ(Count(daemon->Stderr(), "view 0 stopped"), 2) << daemon->Stderr();
}

TEST_F(SwayDaemonTest, AWindowThatInhibitsIdleHoldsTheSaverOff)
{
    std::unique_ptr<CChildProcess> window = Kestrune({"--no-sound", "--size", "160x120"}, Session());
    ASSERT_TRUE(window->WaitForStderr(kViewStarted, 15)) << window->Stderr();
    ASSERT_EQ(m_pSway->Swaymsg("[app_id=\"org.kestrune.Kestrune\"] inhibit_idle open"), 0);
    std::unique_ptr<CChildProcess> daemon = Daemon(Session(), "1s");
    EXPECT_FALSE(daemon->WaitForStderr(kSaverStarted, 4)) << daemon->Stderr();
    window->Signal(SIGTERM);
    EXPECT_EQ(window->Wait(10), 0);
    EXPECT_TRUE(daemon->WaitForStderr(kSaverStarted, 5)) << daemon->Stderr();
}

// swaylock 1.7 on sway 1.7 puts its surfaces on the overlay layer below the
// saver's; asking for the keyboard, it makes the saver end, so the lock is
// what shows. The seat needs a keyboard for that: wtype's, held open.
TEST_F(SwayDaemonTest, SwaylockTakesOverFromTheSaver)
{
    if (!Installed("swaylock"))
        GTEST_SKIP() << "swaylock is not installed";
    CChildProcess keyboard({"wtype", "-s", "60000", "x"}, Env(Session()));
    std::unique_ptr<CChildProcess> daemon = Daemon(Session(), "1s");
    ASSERT_TRUE(daemon->WaitForStderr(kViewStarted, 15)) << daemon->Stderr();
    usleep(1300 * 1000);  // past the saver's grace for input of its start
    CChildProcess lock({"swaylock", "-c", "ff0000"}, Env(Session()));
    ASSERT_TRUE(daemon->WaitForStderr(kSaverEnded, 5)) << daemon->Stderr();
    EXPECT_NE(daemon->Stderr().find("asked for the keyboard (a locker)"), std::string::npos) << daemon->Stderr();
    usleep(300 * 1000);
    EXPECT_GT(Share(0xff0000), 0.9) << "the lock is not what shows";
    EXPECT_TRUE(lock.Running()) << lock.Stderr();
    EXPECT_TRUE(daemon->Running());
}
