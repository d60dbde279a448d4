// The kestrune program on a real X server: each test starts its own Xvfb on
// a free display number, runs the saver in one of its modes and ends it with
// a signal. The diagnostic lines of KESTRUNE_DEBUG_VIEWS=1 tell which views
// ran, where, and which one would play sound.
#include "support/ChildProcess.h"

#include "host/KestruneProgram.h"
#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>

namespace
{
class XvfbTest : public ::testing::Test
{
protected:
    // Screens as "WxHxD"; -wr gives a white root window, so that frames
    // drawn on it can be told from the server's own picture.
    void StartServer(const std::vector<std::string>& screens)
    {
        std::vector<std::string> args = {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-wr", "-noreset"};
        for (size_t i = 0; i < screens.size(); ++i)
        {
            args.push_back("-screen");
            args.push_back(std::to_string(i));
            args.push_back(screens[i]);
        }
        m_pServer.reset(new CChildProcess(args));
        ASSERT_TRUE(m_pServer->WaitForStdout("\n", 10)) << "Xvfb did not start: " << m_pServer->Stderr();
        m_Display = ":" + m_pServer->Stdout().substr(0, m_pServer->Stdout().find('\n'));
    }
    void TearDown() override
    {
        if (m_pServer)
        {
            m_pServer->Signal(SIGTERM);
            m_pServer->Wait(5);
        }
    }
    std::unique_ptr<CChildProcess> Run(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        std::vector<std::string> all = {KestruneProgram()};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + m_Display);
        env.push_back("KESTRUNE_DEBUG_VIEWS=1");
        env.push_back("XDG_CONFIG_HOME=" + m_Config.Path());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, env));
    }
    // Lets the saver run a moment, then ends it with the signal: it must
    // stop every view and exit 0 within a second.
    void StopWith(CChildProcess& saver, int sig = SIGTERM)
    {
        const double begin = CChildProcess::Now();
        saver.Signal(sig);
        EXPECT_EQ(saver.Wait(5), 0) << saver.Stderr();
        EXPECT_LT(CChildProcess::Now() - begin, 1.0);
    }
    static std::vector<std::smatch> Lines(const std::string& text, const std::regex& pattern)
    {
        std::vector<std::smatch> found;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            found.push_back(*it);
        return found;
    }
    // The "stopped after N frames" counts.
    static std::vector<int> FrameCounts(const std::string& text)
    {
        std::vector<int> counts;
        for (const auto& m : Lines(text, std::regex("view \\d+ stopped after (\\d+) frames")))
            counts.push_back(std::stoi(m[1]));
        return counts;
    }
    // True when the root window's top row is black: the error picture that a
    // saver without a pack draws leaves the top of the frame black.
    bool RootTopRowIsBlack(int screen)
    {
        CChildProcess xwd({"xwd", "-root", "-silent", "-display", m_Display + "." + std::to_string(screen)});
        if (xwd.Wait(10) != 0)
            return false;
        const std::string& d = xwd.Stdout();
        auto bigEndian = [&](size_t at) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        auto field = [&](int index) { return bigEndian(size_t(index) * 4); };
        if (d.size() < 100)
            return false;
        const uint32_t headerSize = field(0), height = field(5), byteOrder = field(7), bitsPerPixel = field(11),
                       bytesPerLine = field(12), colors = field(19);
        const uint32_t rgbMask = field(14) | field(15) | field(16);
        const size_t start = headerSize + colors * 12;
        if (bitsPerPixel != 32 || d.size() < start + size_t(bytesPerLine) * height)
            return false;
        for (size_t i = start; i + 4 <= start + bytesPerLine; i += 4)
        {
            const uint32_t pixel = byteOrder ? bigEndian(i) : __builtin_bswap32(bigEndian(i));
            if (pixel & rgbMask)
                return false;
        }
        return true;
    }

    std::unique_ptr<CChildProcess> m_pServer;
    std::string m_Display;
    CTempDir m_Config;
};

const std::regex kStarted("view (\\d+) started: screen (\\d+) window (0x[0-9a-f]+) frame (\\S+) \\S+ "
                          "preview (\\d) main (\\d) sound (\\d)");
}  // namespace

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
}

TEST_F(XvfbTest, FullscreenOnTwoScreensGivesOneViewEachAndSoundOnOneOnly)
{
    StartServer({"200x150x24", "120x90x24"});
    auto saver = Run({"--fullscreen"});
    ASSERT_TRUE(saver->WaitForStderr("view 1 started", 10)) << saver->Stderr();
    usleep(300000);
    StopWith(*saver);
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0][2], "0");
    EXPECT_EQ(started[1][2], "1");
    EXPECT_EQ(started[0][4], "0,0");
    EXPECT_EQ(started[0][7], "1");
    EXPECT_EQ(started[1][7], "0");
    for (int frames : FrameCounts(saver->Stderr()))
        EXPECT_GE(frames, 4);
}

TEST_F(XvfbTest, UnknownWindowIsARuntimeError)
{
    StartServer({"64x64x24"});
    auto saver = Run({"-window-id", "0x7fffff0"});
    EXPECT_EQ(saver->Wait(10), 1);
    EXPECT_NE(saver->Stderr().find("there is no window 0x7fffff0"), std::string::npos) << saver->Stderr();
}
