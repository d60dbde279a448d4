// The kestrune program on a real X server: each test starts its own Xvfb on
// a free display number, runs the saver in one of its modes and ends it with
// a signal. The diagnostic lines of KESTRUNE_DEBUG_VIEWS=1 tell which views
// ran, where, and which one would play sound.
#include "support/ChildProcess.h"

#include "support/KestruneProgram.h"
#include "x11/OwnWindow.h"
#include "x11/XvfbTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sys/stat.h>

TEST_F(XvfbTest, WindowViewDrawsFramesAndEndsOnSigterm)
{
    StartServer({"320x240x24"});
    auto saver = Run({"--size", "160x120"});
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    usleep(300000);
    StopWith(*saver);
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][4], "0,0");
    EXPECT_EQ(started[0][7], "1");  // a window of its own is the main display
    std::vector<int> frames = FrameCounts(saver->Stderr());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0], 4);
}

TEST_F(XvfbTest, DelaySetsTheFramePeriodAndGeometryPlacesTheWindow)
{
    StartServer({"320x240x24"});
    // Five frames a second instead of thirty.
    auto saver = Run({"-delay", "200000", "-geometry", "100x80+30+40"});
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 1u);
    CChildProcess info({"xwininfo", "-id", started[0][3], "-display", m_Display});
    ASSERT_EQ(info.Wait(10), 0);
    EXPECT_NE(info.Stdout().find("Absolute upper-left X:  30"), std::string::npos) << info.Stdout();
    EXPECT_NE(info.Stdout().find("Absolute upper-left Y:  40"), std::string::npos);
    EXPECT_NE(info.Stdout().find("Width: 100"), std::string::npos);
    usleep(1000000);
    StopWith(*saver);
    std::vector<int> frames = FrameCounts(saver->Stderr());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0], 4);
    EXPECT_LE(frames[0], 12);
}

TEST_F(XvfbTest, WindowIdViewIsASilentPreviewAndEndsOnSigterm)
{
    StartServer({"320x240x24"});
    auto owner = Run({"--size", "160x120"});
    ASSERT_TRUE(owner->WaitForStderr("started", 10)) << owner->Stderr();
    auto found = Lines(owner->Stderr(), kStarted);
    ASSERT_EQ(found.size(), 1u);

    auto preview = Run({"-window-id", found[0][3]});
    ASSERT_TRUE(preview->WaitForStderr("started", 10)) << preview->Stderr();
    usleep(300000);
    StopWith(*preview);
    auto started = Lines(preview->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][3], found[0][3]);
    EXPECT_EQ(started[0][5], "1");  // preview
    EXPECT_EQ(started[0][7], "0");  // no sound
    std::vector<int> frames = FrameCounts(preview->Stderr());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0], 4);
    StopWith(*owner, SIGINT);
}

TEST_F(XvfbTest, RootViewDrawsOnTheRootWindowAndXScreenSaverWindowIsHonoured)
{
    StartServer({"160x120x24", "96x64x24"});
    ASSERT_FALSE(RootTopRowIsBlack(0));
    // A file that is no pack: the error picture, which leaves the top row black.
    const std::string notAPack = m_Config.Path() + "/not-a-pack.dat";
    std::ofstream(notAPack) << "not a zip archive";
    auto saver = Run({"-root", "--pack", notAPack});
    ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
    usleep(300000);
    EXPECT_TRUE(RootTopRowIsBlack(0));  // the frames reached the screen
    StopWith(*saver, SIGHUP);
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][7], "1");

    // The daemon names the window to draw on; on the second screen it is
    // never the main display.
    CChildProcess info({"xwininfo", "-root", "-display", m_Display + ".1"});
    ASSERT_EQ(info.Wait(10), 0);
    std::smatch root;
    ASSERT_TRUE(std::regex_search(info.Stdout(), root, std::regex("Window id: (0x[0-9a-f]+)")));
    auto named = Run({"-root"}, {"XSCREENSAVER_WINDOW=" + std::string(root[1])});
    ASSERT_TRUE(named->WaitForStderr("started", 10)) << named->Stderr();
    StopWith(*named);
    auto namedStarted = Lines(named->Stderr(), kStarted);
    ASSERT_EQ(namedStarted.size(), 1u);
    EXPECT_EQ(namedStarted[0][2], "1");
    EXPECT_EQ(namedStarted[0][7], "0");

    // Set but empty: the root window, as for every hack.
    CChildProcess info0({"xwininfo", "-root", "-display", m_Display});
    ASSERT_EQ(info0.Wait(10), 0);
    ASSERT_TRUE(std::regex_search(info0.Stdout(), root, std::regex("Window id: (0x[0-9a-f]+)")));
    auto empty = Run({"-root"}, {"XSCREENSAVER_WINDOW="});
    ASSERT_TRUE(empty->WaitForStderr("started", 10)) << empty->Stderr();
    StopWith(*empty);
    auto emptyStarted = Lines(empty->Stderr(), kStarted);
    ASSERT_EQ(emptyStarted.size(), 1u);
    EXPECT_EQ(emptyStarted[0][3], std::string(root[1]));
}

TEST_F(XvfbTest, FullscreenOnTwoScreensGivesOneViewEachAndSoundOnOneOnly)
{
    StartServer({"200x150x24", "120x90x24"});
    auto saver = Run({"--fullscreen"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 started", 10)) << saver->Stderr();
    usleep(500000);
    StopWith(*saver);
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0][2], "0");
    EXPECT_EQ(started[1][2], "1");
    EXPECT_EQ(started[0][4], "0,0");
    EXPECT_EQ(started[0][7], "1");
    EXPECT_EQ(started[1][7], "0");
    // Both views were ticked after their two first frames (a loaded machine
    // under the sanitizers may manage only a few ticks).
    for (int frames : FrameCounts(saver->Stderr()))
        EXPECT_GE(frames, 3);
}

TEST_F(XvfbTest, StopSignalsEndTheSaverAtAnyMomentLoadingIncluded)
{
    StartServer({"320x240x24"});
    // From the moment the program handles the signals (before that, while
    // the system loads it, a signal can only kill it) through the pack's
    // loading (about half a second) into the frame loop.
    const struct
    {
        int delayMs;
        int sig;
    } moments[] = {{0, SIGTERM}, {20, SIGINT}, {80, SIGHUP}, {200, SIGTERM}, {400, SIGTERM}, {900, SIGINT}};
    for (const auto& m : moments)
    {
        auto saver = Run({"--size", "160x120"});
        ASSERT_TRUE(saver->WaitForStderr("stop signals handled", 10)) << saver->Stderr();
        usleep(static_cast<useconds_t>(m.delayMs) * 1000);
        StopWith(*saver, m.sig);
    }
}

// A locker's reset request (SIGUSR1), while the scene loads and while it
// runs, leaves the saver drawing; it still stops cleanly afterwards.
TEST_F(XvfbTest, ResetSignalLeavesTheSaverRunning)
{
    StartServer({"160x120x24"});
    auto saver = Run({"-root"});
    ASSERT_TRUE(saver->WaitForStderr("stop signals handled", 10)) << saver->Stderr();
    saver->Signal(SIGUSR1);
    ASSERT_TRUE(saver->WaitForStderr("view 0 started", 20)) << saver->Stderr();
    for (int i = 0; i < 3; ++i)
    {
        saver->Signal(SIGUSR1);
        usleep(200 * 1000);
    }
    usleep(300 * 1000);
    ASSERT_TRUE(saver->Running()) << "status " << saver->Wait(0) << ": " << saver->Stderr();
    StopWith(*saver);
    for (int frames : FrameCounts(saver->Stderr()))
        EXPECT_GE(frames, 3);
}

TEST_F(XvfbTest, UnknownWindowIsARuntimeError)
{
    StartServer({"64x64x24"});
    auto saver = Run({"-window-id", "0x7fffff0"});
    EXPECT_EQ(saver->Wait(10), 1);
    EXPECT_NE(saver->Stderr().find("there is no window 0x7fffff0"), std::string::npos) << saver->Stderr();
}

namespace
{
// The settings sheet driven through real X input: xdotool's key presses
// reach the GTK window through the XTEST extension.
class SheetTest : public XvfbTest
{
protected:
    void SetUp() override { StartServer({"640x480x24"}); }
    int Xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        CChildProcess tool(all, {"DISPLAY=" + m_Display});
        const int status = tool.Wait(15);
        m_LastOutput = tool.Stdout();
        return status;
    }
    // Starts the sheet, waits for its window and gives it the keyboard.
    std::unique_ptr<CChildProcess> OpenSheet(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--configure"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sheet = Run(args);
        EXPECT_EQ(Xdotool({"search", "--sync", "--onlyvisible", "--name", "Kestrune Settings"}), 0);
        const std::string window = m_LastOutput.substr(0, m_LastOutput.find('\n'));
        EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}), 0);
        // The toolkit takes a moment to see that it has the focus; keys
        // before that are lost.
        usleep(300000);
        return sheet;
    }
    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {"key", "--delay", "40"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(Xdotool(args), 0);
    }
    void CloseAndExpectStored(CChildProcess& sheet, const std::string& stored)
    {
        // A button pressed from the keyboard stays down (and holds the
        // keyboard) for a quarter of a second, as a person would wait.
        usleep(400000);
        Keys({"alt+c"});
        EXPECT_EQ(sheet.Wait(10), 0) << sheet.Stderr();
        std::ifstream file(m_Config.Path() + "/kestrune/org.kestrune.Kestrune.conf");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(stored), std::string::npos) << text;
    }
    void WriteStore(const std::string& text)
    {
        mkdir((m_Config.Path() + "/kestrune").c_str(), 0700);
        std::ofstream(m_Config.Path() + "/kestrune/org.kestrune.Kestrune.conf") << text;
    }
    std::string m_LastOutput;
};
}  // namespace

TEST_F(SheetTest, SliderAndCheckBoxEditTheStoreAndCloseSavesWhatItShows)
{
    WriteStore("SoundVolume=55\nEnableSounds=1\n");
    // Run-only values never reach the sheet.
    auto sheet = OpenSheet({"--volume", "5", "--no-sound"});
    Keys({"alt+v", "End", "Left", "Left", "Left", "alt+f", "Home", "Right", "alt+p"});
    CloseAndExpectStored(*sheet, "BatteryFrameRate=2\nEnableSounds=0\nSoundVolume=97\n");

    // With the box unchecked the slider cannot be reached, and its value
    // stays what it was.
    auto again = OpenSheet({"--volume", "5", "--sound", "--battery-fps", "30"});
    Keys({"alt+v", "Home"});
    CloseAndExpectStored(*again, "BatteryFrameRate=2\nEnableSounds=0\nSoundVolume=97\n");
}

TEST_F(SheetTest, ResetShowsTheDefaultsAndCloseStoresThem)
{
    WriteStore("BatteryFrameRate=40\nSoundVolume=12\nEnableSounds=0\n");
    auto sheet = OpenSheet();
    Keys({"alt+r"});
    CloseAndExpectStored(*sheet, "BatteryFrameRate=15\nEnableSounds=1\nSoundVolume=30\n");
}

// The idle daemon's check box writes the autostart entry and takes it away;
// the delay beside it is a setting like the others.
TEST_F(SheetTest, TheDaemonsCheckBoxWritesAndRemovesTheAutostartEntry)
{
    const std::string entry = m_Config.Path() + "/autostart/kestrune-daemon.desktop";
    auto sheet = OpenSheet();
    Keys({"alt+k", "alt+s", "Right", "Right"});
    CloseAndExpectStored(*sheet, "StartAfter=12\n");
    std::ifstream file(entry);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nExec=" + KestruneProgram() + " --daemon\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;

    auto again = OpenSheet();
    Keys({"alt+k"});
    CloseAndExpectStored(*again, "StartAfter=12\n");
    EXPECT_NE(access(entry.c_str(), F_OK), 0) << "the entry is still there";
}

TEST_F(SheetTest, WithoutADisplayTheSheetSaysSo)
{
    CChildProcess sheet({KestruneProgram(), "--configure", "--display", ":9999"});
    EXPECT_EQ(sheet.Wait(10), 1);
    EXPECT_NE(sheet.Stderr().find("cannot open display ':9999'"), std::string::npos) << sheet.Stderr();
}

TEST_F(XvfbTest, BorrowedWindowWithoutDepthOrDoubleBufferGetsAChildThatDraws)
{
    StartServer({"320x240x24"});
    for (EVisualLack lack : {kLackDepth, kLackDoubleBuffer})
    {
        COwnWindow own(m_Display, lack);
        ASSERT_TRUE(own.Id()) << "Xvfb offers no such visual";
        char id[32];
        std::snprintf(id, sizeof(id), "0x%lx", own.Id());
        auto saver = Run({"-window-id", id});
        ASSERT_TRUE(saver->WaitForStderr("started", 10)) << saver->Stderr();
        usleep(300000);
        CChildProcess tree({"xwininfo", "-children", "-id", id, "-display", m_Display});
        ASSERT_EQ(tree.Wait(10), 0);
        EXPECT_NE(tree.Stdout().find("1 child:"), std::string::npos) << tree.Stdout();
        // The frames reach the screen through the child: the white window
        // is white no more.
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(m_pServer->Screenshot(0, pixels, width, height));
        int notWhite = 0;
        for (int y = 20; y < 120; ++y)
            for (int x = 20; x < 160; ++x)
                notWhite += pixels[size_t(y) * width + x] != 0xFFFFFF;
        EXPECT_GT(notWhite, 100 * 140 / 2);
        StopWith(*saver);
        EXPECT_EQ(saver->Stderr().find("drawing without"), std::string::npos) << saver->Stderr();
    }
}
