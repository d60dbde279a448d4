// The saver while its desktop changes under it, on real X servers: windows
// covered, unmapped and shown again, monitors powered off, the machine
// unplugged, monitors plugged in and out (Xorg with the dummy driver), and
// the server going away at any moment.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "x11/OwnWindow.h"
#include "support/PowerSupplies.h"
#include "x11/XorgServer.h"
#include "x11/XvfbTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace
{
// "view N hidden after F frames" and "view N shown after F frames", in order.
std::vector<std::pair<std::string, int>> ShownAndHidden(const std::string& text)
{
    std::vector<std::pair<std::string, int>> found;
    const std::regex pattern("view \\d+ (hidden|shown) after (\\d+) frames");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back({(*it)[1], std::stoi((*it)[2])});
    return found;
}

// Every "hidden" is followed by a "shown" at the same frame count: nothing
// was drawn while the view could not be seen.
void ExpectNothingDrawnWhileHidden(const std::string& text, size_t pairs)
{
    const auto events = ShownAndHidden(text);
    ASSERT_EQ(events.size(), 2 * pairs) << text;
    for (size_t i = 0; i < events.size(); i += 2)
    {
        EXPECT_EQ(events[i].first, "hidden");
        EXPECT_EQ(events[i + 1].first, "shown");
        EXPECT_EQ(events[i].second, events[i + 1].second) << text;
    }
}

int Xdotool(const std::string& display, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    CChildProcess tool(all, {"DISPLAY=" + display});
    return tool.Wait(15);
}

std::string Hex(unsigned long id)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%lx", id);
    return text;
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Sound into a wave file in dir, so that a device opens and can pause.
std::vector<std::string> WaveSound(const std::string& dir)
{
    WriteFile(dir + "/alsoft.conf", "[general]\ndrivers=wave\n[wave]\nfile=" + dir + "/sound.wav\n");
    return {"ALSOFT_CONF=" + dir + "/alsoft.conf", "ALSOFT_DRIVERS="};
}
}  // namespace

TEST_F(XvfbTest, AWindowThatCannotBeSeenIsNotDrawnUntilItCanBeAgain)
{
    StartServer({"320x240x24"});
    auto saver = Run({"--size", "160x120"}, WaveSound(m_Config.Path()));
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    // The whole line, which may still be arriving after its first word.
    auto started = Lines(saver->Stderr(), kStarted);
    for (const double end = CChildProcess::Now() + 5; started.empty() && CChildProcess::Now() < end;
         started = Lines(saver->Stderr(), kStarted))
        saver->WaitForStderr("\x01", 0.1);
    ASSERT_EQ(started.size(), 1u) << saver->Stderr();
    const std::string window = started[0][3];

    // Covered whole by another window, then uncovered; the sound pauses
    // meanwhile.
    {
        CPlainWindow cover(m_Display, 0, 0, 200, 150);
        ASSERT_TRUE(WaitForCount(*saver, "view 0 hidden", 1, 5)) << saver->Stderr();
        EXPECT_TRUE(WaitForCount(*saver, "no view is shown, sound paused", 1, 5)) << saver->Stderr();
        usleep(500000);
        cover.Unmap();
        ASSERT_TRUE(WaitForCount(*saver, "view 0 shown", 1, 5)) << saver->Stderr();
        EXPECT_TRUE(WaitForCount(*saver, "a view is shown again, sound resumed", 1, 5)) << saver->Stderr();
    }
    // Partly covered: still drawn.
    {
        CPlainWindow corner(m_Display, 0, 0, 80, 60);
        usleep(500000);
        EXPECT_EQ(Count(saver->Stderr(), "view 0 hidden"), 1);
    }
    // Unmapped (iconified, say), then mapped again.
    ASSERT_EQ(Xdotool(m_Display, {"windowunmap", window}), 0);
    ASSERT_TRUE(WaitForCount(*saver, "view 0 hidden", 2, 5)) << saver->Stderr();
    usleep(500000);
    ASSERT_EQ(Xdotool(m_Display, {"windowmap", window}), 0);
    ASSERT_TRUE(WaitForCount(*saver, "view 0 shown", 2, 5)) << saver->Stderr();
    usleep(200000);
    StopWith(*saver);
    ExpectNothingDrawnWhileHidden(saver->Stderr(), 2);
    // Drawing went on after each return.
    EXPECT_GT(FrameCounts(saver->Stderr()).at(0), ShownAndHidden(saver->Stderr()).back().second);
}

TEST_F(XvfbTest, ABorrowedWindowThatCannotBeSeenIsNotDrawn)
{
    StartServer({"320x240x24"});
    // A settings dialog's preview: a window inside its dialog.
    CPlainWindow dialog(m_Display, 0, 0, 200, 150);
    CPlainWindow preview(m_Display, 10, 10, 160, 120, dialog.Id());
    auto saver = Run({"-window-id", Hex(preview.Id())});
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    {
        CPlainWindow cover(m_Display, 0, 0, 320, 240);
        ASSERT_TRUE(WaitForCount(*saver, "view 0 hidden", 1, 5)) << saver->Stderr();
        usleep(300000);
    }
    ASSERT_TRUE(WaitForCount(*saver, "view 0 shown", 1, 5)) << saver->Stderr();
    // The dialog unmapped: no event reaches the preview's window, the
    // once-a-second look at it sees it.
    dialog.Unmap();
    ASSERT_TRUE(WaitForCount(*saver, "view 0 hidden", 2, 5)) << saver->Stderr();
    usleep(300000);
    dialog.Map();
    ASSERT_TRUE(WaitForCount(*saver, "view 0 shown", 2, 5)) << saver->Stderr();
    StopWith(*saver);
    ExpectNothingDrawnWhileHidden(saver->Stderr(), 2);
}

// Xvfb has no DPMS, and the servers that have it need a display device:
// the program gets a stand-in for libXext's DPMS calls, told by a file
// whether the monitors are off. The X server and everything else are real.
TEST_F(XvfbTest, MonitorsPoweredOffByDpmsAreNotDrawnOn)
{
    StartServer({"320x240x24"});
    const std::string level = m_Config.Path() + "/dpms-level";
    WriteFile(level, "on");
    std::vector<std::string> env = {"LD_PRELOAD=" KESTRUNE_DPMS_STANDIN, "KESTRUNE_TEST_DPMS_LEVEL=" + level,
                                    "ASAN_OPTIONS=verify_asan_link_order=0"};
    for (const std::string& e : WaveSound(m_Config.Path()))
        env.push_back(e);
    auto saver = Run({"--size", "160x120"}, env);
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    usleep(300000);
    WriteFile(level, "off");
    ASSERT_TRUE(WaitForCount(*saver, "view 0 hidden", 1, 5)) << saver->Stderr();
    EXPECT_TRUE(WaitForCount(*saver, "no view is shown, sound paused", 1, 5)) << saver->Stderr();
    usleep(1500000);
    WriteFile(level, "on");
    ASSERT_TRUE(WaitForCount(*saver, "view 0 shown", 1, 5)) << saver->Stderr();
    EXPECT_TRUE(WaitForCount(*saver, "a view is shown again, sound resumed", 1, 5)) << saver->Stderr();
    StopWith(*saver);
    ExpectNothingDrawnWhileHidden(saver->Stderr(), 1);
}

TEST_F(XvfbTest, OnBatteryTheFrameRateDropsUntilPluggedIn)
{
    StartServer({"320x240x24"});
    const std::string supplies = m_Config.Path() + "/power_supply";
    WriteLaptopSupplies(supplies, false);
    const std::string env = "KESTRUNE_POWER_SUPPLY_DIR=" + supplies;

    // --battery-fps 5: one second draws a handful of frames, not thirty.
    auto slow = Run({"--size", "160x120", "--battery-fps", "5"}, {env});
    ASSERT_TRUE(slow->WaitForStderr("on battery, 5 frames a second", 10)) << slow->Stderr();
    usleep(1000000);
    StopWith(*slow);
    ASSERT_EQ(FrameCounts(slow->Stderr()).size(), 1u);
    EXPECT_LE(FrameCounts(slow->Stderr())[0], 12);

    // By default half the usual thirty, and back to thirty once plugged in.
    auto saver = Run({"--size", "160x120"}, {env});
    ASSERT_TRUE(saver->WaitForStderr("on battery, 15 frames a second", 10)) << saver->Stderr();
    WriteLaptopSupplies(supplies, true);
    EXPECT_TRUE(saver->WaitForStderr("on mains power, 30 frames a second", 10)) << saver->Stderr();
    StopWith(*saver);
}

TEST_F(XvfbTest, TheDisplayClosingEndsTheSaverWithOneLineAtAnyMoment)
{
    // While the window and the scene are made (no X call for a third of a
    // second), and in the frame loop.
    const struct
    {
        const char* m_pAfter;
        int m_nDelayMs;
    } moments[] = {{"stop signals handled", 30}, {"stop signals handled", 150}, {"started", 300}};
    for (const auto& m : moments)
    {
        SCOPED_TRACE(std::string(m.m_pAfter) + " + " + std::to_string(m.m_nDelayMs) + " ms");
        StartServer({"320x240x24"});
        auto saver = Run({"-root"});
        ASSERT_TRUE(saver->WaitForStderr(m.m_pAfter, 10)) << saver->Stderr();
        usleep(static_cast<useconds_t>(m.m_nDelayMs) * 1000);
        m_pServer->Stop();
        EXPECT_EQ(saver->Wait(5), 1) << saver->Stderr();
        EXPECT_EQ(Count(saver->Stderr(), "kestrune: the display closed\n"), 1) << saver->Stderr();
        EXPECT_EQ(saver->Stderr().find("XIO"), std::string::npos) << saver->Stderr();
    }
}

namespace
{
class XorgTest : public XvfbTest
{
protected:
    void SetUp() override
    {
        if (!CXorgDummyServer::Available())
            GTEST_SKIP() << "needs Xorg with the dummy driver (xserver-xorg-core, xserver-xorg-video-dummy) and "
                            "xrandr";
        m_pXorg.reset(new CXorgDummyServer());
        ASSERT_TRUE(m_pXorg->Ok()) << m_pXorg->Log();
        m_Display = m_pXorg->Display();
        ASSERT_EQ(m_pXorg->Xrandr({"--output", "DUMMY0", "--mode", "640x480", "--fb", "640x480"}), 0);
    }
    void Xrandr(const std::vector<std::string>& args)
    {
        std::string output;
        ASSERT_EQ(m_pXorg->Xrandr(args, &output), 0) << output;
    }
    // The bytes the sound device has written so far.
    long SoundBytes() const
    {
        struct stat st;
        return stat(m_Sound.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    // The sound device keeps writing: some playing view holds it open.
    void ExpectSoundPlays()
    {
        const long before = SoundBytes();
        usleep(400000);
        EXPECT_GT(SoundBytes(), before + 10000) << "the sound stopped";
    }

    std::unique_ptr<CXorgDummyServer> m_pXorg;
    std::string m_Sound = m_Config.Path() + "/sound.wav";
};
}  // namespace

TEST_F(XorgTest, MonitorsThatComeAndGoGetAndLoseTheirViewsAndTheSoundStaysWithOne)
{
    // Sound goes to a wave file, written for as long as the device is open.
    const std::string conf = m_Config.Path() + "/alsoft.conf";
    WriteFile(conf, "[general]\ndrivers=wave\n[wave]\nfile=" + m_Sound + "\n");
    const double launched = CChildProcess::Now();
    auto saver = Run({"--fullscreen"}, {"ALSOFT_CONF=" + conf});
    ASSERT_TRUE(saver->WaitForStderr("view 0 started", 15)) << saver->Stderr();
    // Printed beside the new monitor's time below, to compare the two.
    std::printf("the first view started %.0f ms after the launch\n", 1000 * (CChildProcess::Now() - launched));
    ExpectSoundPlays();

    // A monitor plugged in to the right.
    Xrandr({"--addmode", "DUMMY1", "640x480"});
    double begin = CChildProcess::Now();
    Xrandr({"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 started", 10)) << saver->Stderr();
    std::printf("a new monitor's view started %.0f ms after xrandr returned\n", 1000 * (CChildProcess::Now() - begin));
    // A monitor set over part of a larger screen.
    Xrandr({"--fb", "1280x720"});
    Xrandr({"--setmonitor", "PART", "320/80x240/60+0+480", "none"});
    ASSERT_TRUE(saver->WaitForStderr("view 2 started", 10)) << saver->Stderr();
    Xrandr({"--delmonitor", "PART"});
    ASSERT_TRUE(saver->WaitForStderr("view 2 stopped", 10)) << saver->Stderr();

    // Unplugged again: its view goes, and the main display keeps the sound.
    Xrandr({"--output", "DUMMY1", "--off"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 stopped", 10)) << saver->Stderr();
    ExpectSoundPlays();

    // The main display's monitor goes: the view that now has the origin
    // starts again as the main display, and only it plays sound.
    Xrandr({"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"});
    ASSERT_TRUE(saver->WaitForStderr("view 3 started", 10)) << saver->Stderr();
    Xrandr({"--output", "DUMMY0", "--off"});
    ASSERT_TRUE(saver->WaitForStderr("view 0 stopped", 10)) << saver->Stderr();
    ASSERT_TRUE(saver->WaitForStderr("view 4 started", 10)) << saver->Stderr();
    ExpectSoundPlays();
    StopWith(*saver);

    const auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 5u) << saver->Stderr();
    const char* frames[] = {"0,0", "640,0", "0,480", "640,0", "0,0"};
    const char* sound[] = {"1", "0", "0", "0", "1"};
    for (size_t i = 0; i < started.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(started[i][4], frames[i]);
        EXPECT_EQ(started[i][7], sound[i]);
    }
    // The new main display came after the old one had stopped.
    EXPECT_LT(saver->Stderr().find("view 0 stopped"), saver->Stderr().find("view 4 started"));
}

namespace
{
struct SViewObjects
{
    int m_nTextures, m_nBuffers, m_nGroup;
};

// Each view's objects in the last resource report on stderr.
std::vector<SViewObjects> ReportedObjects(const std::string& text)
{
    const auto reports = Lines(text, std::regex("resources at [^\n]*"));
    std::vector<SViewObjects> views;
    if (reports.empty())
        return views;
    const std::string last = reports.back().str();
    for (const auto& m : Lines(last, std::regex("view \\d+ textures (\\d+) buffers (\\d+) group (\\d+)")))
        views.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
    return views;
}
}  // namespace

// Two monitors of one screen: both views' contexts share one share group,
// so the scene's textures and its vertex buffer are uploaded once; a
// monitor plugged in later joins them.
TEST_F(XorgTest, ViewsOfOneScreenDrawFromOneUpload)
{
    Xrandr({"--fb", "1280x480"});
    Xrandr({"--addmode", "DUMMY1", "640x480"});
    Xrandr({"--output", "DUMMY1", "--mode", "640x480", "--right-of", "DUMMY0"});
    auto saver = Run({"--fullscreen"}, {"KESTRUNE_DEBUG_RESOURCES=1"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 started", 15)) << saver->Stderr();
    ASSERT_TRUE(WaitForCount(*saver, "resources at", 1, 10)) << saver->Stderr();
    std::vector<SViewObjects> views = ReportedObjects(saver->Stderr());
    ASSERT_EQ(views.size(), 2u) << saver->Stderr();
    EXPECT_GT(views[0].m_nTextures, 5);
    EXPECT_EQ(views[1].m_nTextures, views[0].m_nTextures);
    EXPECT_EQ(views[0].m_nBuffers, 1);
    EXPECT_EQ(views[1].m_nBuffers, 1);
    EXPECT_EQ(views[1].m_nGroup, views[0].m_nGroup);
    EXPECT_EQ(Count(saver->Stderr(), "cannot share"), 0) << saver->Stderr();

    Xrandr({"--fb", "1920x480"});
    Xrandr({"--addmode", "DUMMY2", "640x480"});
    Xrandr({"--output", "DUMMY2", "--mode", "640x480", "--right-of", "DUMMY1"});
    ASSERT_TRUE(saver->WaitForStderr("view 2 started", 10)) << saver->Stderr();
    const int reports = Count(saver->Stderr(), "resources at");
    ASSERT_TRUE(WaitForCount(*saver, "resources at", reports + 1, 10)) << saver->Stderr();
    views = ReportedObjects(saver->Stderr());
    ASSERT_EQ(views.size(), 3u) << saver->Stderr();
    EXPECT_EQ(views[2].m_nGroup, views[0].m_nGroup);
    EXPECT_EQ(views[2].m_nTextures, views[0].m_nTextures);
    StopWith(*saver);
}

// Views on two X screens cannot share objects: each screen's view has a
// group and a copy of its own, and both draw the canyon.
TEST_F(XvfbTest, ViewsOnTwoScreensHaveTheirOwnObjectsAndBothDraw)
{
    StartServer({"200x150x24", "120x90x24"});
    auto saver = Run({"--fullscreen"}, {"KESTRUNE_DEBUG_RESOURCES=1"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 started", 10)) << saver->Stderr();
    ASSERT_TRUE(WaitForCount(*saver, "resources at", 1, 10)) << saver->Stderr();
    const std::vector<SViewObjects> views = ReportedObjects(saver->Stderr());
    ASSERT_EQ(views.size(), 2u) << saver->Stderr();
    EXPECT_NE(views[1].m_nGroup, views[0].m_nGroup);
    EXPECT_GT(views[0].m_nTextures, 5);
    EXPECT_EQ(views[1].m_nTextures, views[0].m_nTextures);
    for (int screen = 0; screen < 2; ++screen)
        EXPECT_FALSE(RootTopRowIsBlack(screen)) << "screen " << screen << " shows no canyon";
    StopWith(*saver);
}
