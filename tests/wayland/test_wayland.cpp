// The kestrune program on a real Wayland compositor: one headless sway for
// the whole suite, with two small outputs, the second at scale 2. The saver
// runs full screen, in a window and as a locker's background; grim's
// screenshots show what reached the outputs, wtype's keys reach it as a user's
// would, and the KESTRUNE_DEBUG_VIEWS lines tell which views ran, where, at
// what size, and when the compositor stopped asking for frames.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/TextLines.h"
#include "support/WaveFile.h"

#include "support/KestruneProgram.h"
#include "support/PowerSupplies.h"
#include "wayland/CanyonShot.h"
#include "wayland/SwayCompositor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace
{
bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

CSwayCompositor* g_pSway = nullptr;

// A key ends the saver within a second; the sanitizers' stop (and leak
// check at exit) on a loaded machine gets two.
#ifdef __SANITIZE_ADDRESS__
const double kKeyEndsWithin = 2.0;
#else
const double kKeyEndsWithin = 1.0;
#endif
// Input while the scenes load ends the saver once they have: two scenes to
// load on a loaded machine, and the stop.
const double kStartEndsWithin = 2 * kKeyEndsWithin + 3.0;

// The suite's compositor: HEADLESS-1 at 320x240, HEADLESS-2 at 320x240
// pixels and scale 2 (160x120 in surface coordinates).
class CSwayEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const char* tool : {"sway", "swaymsg", "grim", "wtype"})
            if (!OnPath(tool))
            {
                m_Missing = std::string(tool) + " is not installed";
                return;
            }
        g_pSway = new CSwayCompositor({"output HEADLESS-1 mode 320x240 position 0 0",
                                       "output HEADLESS-2 mode 320x240 position 320 0 scale 2"});
        if (!g_pSway->Ok() || g_pSway->Swaymsg("create_output") != 0)
        {
            m_Missing = "";  // sway is there but did not start: the tests fail
            return;
        }
        _HoldSeatKeyboard();
    }
    void TearDown() override
    {
        m_pKeyboard.reset();
        delete g_pSway;
        g_pSway = nullptr;
    }
    static std::string m_Missing;

private:
    // A desktop's seat has its keyboard before the saver starts, and the
    // saver then gets the keyboard's focus events from its first moment.
    // A keyboard that appears a moment before its first key can also lose
    // that key: sway may tell the clients of the new capability only after
    // the key went to a client that had no keyboard yet. So the suite's
    // seat keeps a keyboard for its whole life; the tests' own wtype then
    // types through the seat's keyboard that the saver holds.
    void _HoldSeatKeyboard()
    {
        m_pKeyboard.reset(new CChildProcess({"wtype", "-s", "86400000"}, g_pSway->ClientEnv()));
        const double end = CChildProcess::Now() + 10;
        std::string inputs;
        while (CChildProcess::Now() < end && inputs.find("\"keyboard\"") == std::string::npos)
        {
            usleep(50000);
            inputs.clear();
            g_pSway->Tool({"swaymsg", "-s", g_pSway->Ipc(), "-t", "get_inputs", "-r"}, &inputs);
        }
    }
    std::unique_ptr<CChildProcess> m_pKeyboard;
};
std::string CSwayEnvironment::m_Missing;

// Index, frame origin and size, preview, main display, sound.
const std::regex kStarted("view (\\d+) started: screen \\d+ window \\S+ frame (\\S+) (\\S+) "
                          "preview (\\d) main (\\d) sound (\\d)");
// Index, output, scale, surface size, buffer size.
const std::regex kPlaced("view (\\d+) placed: output (\\S+) scale (\\S+) surface (\\S+) buffer (\\S+)");
const std::regex kResumed("view (\\d+) resumed after (\\S+) s without a frame callback, at (\\d+) frames");
const std::regex kStopped("view (\\d+) stopped after (\\d+) frames");


class WaylandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_pSway)
            GTEST_SKIP() << CSwayEnvironment::m_Missing;
        ASSERT_TRUE(g_pSway->Ok()) << g_pSway->Log();
        // Every test starts on the first workspace of the first output.
        ASSERT_EQ(g_pSway->Swaymsg("focus output HEADLESS-1"), 0);
        ASSERT_EQ(g_pSway->Swaymsg("workspace 1"), 0);
        // Sound goes to a wave file; a process that opens the device writes it.
        std::ofstream(m_Dir.Path() + "/alsoft.conf")
            << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n[wave]\nfile=" << WaveFile() << "\n";
    }
    std::string WaveFile() const { return m_Dir.Path() + "/sound.wav"; }
    std::vector<std::string> SaverEnv(const CSwayCompositor& sway, std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> env = sway.ClientEnv();
        env.insert(env.end(), {"KESTRUNE_DEBUG_VIEWS=1", "XDG_CONFIG_HOME=" + m_Dir.Path(),
                               "ALSOFT_CONF=" + m_Dir.Path() + "/alsoft.conf", "ALSOFT_DRIVERS="});
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }
    std::unique_ptr<CChildProcess> Run(const std::vector<std::string>& args, std::vector<std::string> extra = {},
                                       const CSwayCompositor* sway = nullptr)
    {
        std::vector<std::string> all = {KestruneProgram()};
        all.insert(all.end(), args.begin(), args.end());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, SaverEnv(sway ? *sway : *g_pSway, extra)));
    }
    static void ExpectCanyon(const CSwayCompositor& sway, const std::string& output, int width, int height)
    {
        ExpectCanyonShot([&](std::vector<uint32_t>& pixels, int& w, int& h) { return sway.Screenshot(output, pixels, w, h); },
                         output, width, height);
    }
    // Sends keys as a keyboard of its own would; the short pause first lets
    // the saver see the new keyboard before its keys.
    static void Type(const CSwayCompositor& sway, const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {"wtype", "-s", "300"};
        args.insert(args.end(), keys.begin(), keys.end());
        ASSERT_EQ(sway.Tool(args), 0);
    }
    // Moves or clicks a pointer of its own (the tests' wayland-pointer).
    static void Point(const CSwayCompositor& sway, const std::vector<std::string>& actions)
    {
        const std::string program = KestruneProgram();
        std::vector<std::string> args = {program.substr(0, program.rfind('/') + 1) + "wayland-pointer"};
        args.insert(args.end(), actions.begin(), actions.end());
        ASSERT_EQ(sway.Tool(args), 0);
    }
    // When the file was last written, in seconds.
    static double WrittenAt(const std::string& path)
    {
        struct stat info = {};
        if (stat(path.c_str(), &info) != 0)
            return 0;
        return double(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec * 1e-9;
    }
    static void ExpectEndsWithin(CChildProcess& saver, double seconds)
    {
        const double begin = CChildProcess::Now();
        EXPECT_EQ(saver.Wait(10), 0) << saver.Stderr();
        EXPECT_LT(CChildProcess::Now() - begin, seconds) << saver.Stderr();
    }

    CTempDir m_Dir;
};
}  // namespace

TEST_F(WaylandTest, FullscreenDrawsTheCanyonOnEveryOutputAtItsPixelSizeAndAKeyOrAClickEndsIt)
{
    // The layer shell, then the fullscreen toplevels of a compositor without
    // one, there with the sound on the second output.
    // The first ends with a key, the second with a click.
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> env;
        const char* soundOutput;
        bool click;
    } cases[] = {
        {{"--fullscreen"}, {}, "HEADLESS-1", false},
        {{"--fullscreen", "--sound-output", "HEADLESS-2"}, {"KESTRUNE_WAYLAND_NO_LAYER_SHELL=1"}, "HEADLESS-2", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.soundOutput);
        auto saver = Run(c.args, c.env);
        ASSERT_TRUE(saver->WaitForStderr("view 1 placed", 30)) << saver->Stderr();
        auto started = Lines(saver->Stderr(), kStarted);
        auto placed = Lines(saver->Stderr(), kPlaced);
        ASSERT_EQ(started.size(), 2u);
        ASSERT_EQ(placed.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const bool second = placed[i][2] == "HEADLESS-2";
            // Native pixels on both: the scale-2 output's surface is half
            // its size, its buffer all of it.
            EXPECT_EQ(placed[i][3], second ? "2" : "1");
            EXPECT_EQ(placed[i][4], second ? "160x120" : "320x240");
            EXPECT_EQ(placed[i][5], "320x240");
            EXPECT_EQ(started[i][3], "320x240");
            const bool sounds = placed[i][2] == c.soundOutput;
            EXPECT_EQ(started[i][5], sounds ? "1" : "0");  // the main display
            EXPECT_EQ(started[i][6], sounds ? "1" : "0");
            EXPECT_EQ(sounds, started[i][2] == "0,0");
        }
        usleep(500000);
        ExpectCanyon(*g_pSway, "HEADLESS-1", 320, 240);
        ExpectCanyon(*g_pSway, "HEADLESS-2", 320, 240);
        // The one view with sound wrote it.
        EXPECT_GT(ReadFileBytes(WaveFile()).size(), 44u + 4096u);
        if (c.click)
            Point(*g_pSway, {"click"});
        else
            Type(*g_pSway, {"x"});
        ExpectEndsWithin(*saver, kKeyEndsWithin);
        EXPECT_EQ(Lines(saver->Stderr(), kStopped).size(), 2u);
        std::remove(WaveFile().c_str());
    }
}

TEST_F(WaylandTest, TheKeyboardMovingBetweenItsOwnOutputsDoesNotEndTheSaver)
{
    // Mapping the black surfaces moves the keyboard from one overlay of the
    // saver to the other. Those events are read late when the first load
    // takes longer than the grace period (here the saver is stopped for
    // that long): they are still the saver's own, not a locker's.
    auto saver = Run({"--fullscreen"});
    ASSERT_TRUE(saver->WaitForStderr("the surfaces are shown black", 30)) << saver->Stderr();
    saver->Signal(SIGSTOP);
    usleep(1500000);
    saver->Signal(SIGCONT);
    ASSERT_TRUE(saver->WaitForStderr("view 1 placed", 30)) << saver->Stderr();
    saver->WaitForStderr("ending", 0.5);
    EXPECT_EQ(saver->Stderr().find("asked for the keyboard"), std::string::npos) << saver->Stderr();
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
}

TEST_F(WaylandTest, AKeyOrAClickWhileTheScenesLoadEndsTheSaver)
{
    // The outputs are black and the saver holds the keyboard from its first
    // moments; the input comes about 0.4 s after the start, while the
    // scenes load, and ends the saver as soon as the load returns. The
    // devices exist before the saver starts, as a user's do.
    const std::string program = KestruneProgram();
    const std::string pointer = program.substr(0, program.rfind('/') + 1) + "wayland-pointer";
    const std::vector<std::string> devices[] = {{"wtype", "-s", "700", "x"}, {pointer, "wait", "400", "click"}};
    for (const auto& device : devices)
    {
        SCOPED_TRACE(device.back());
        CChildProcess input(device, g_pSway->ClientEnv());
        usleep(300000);
        const double begin = CChildProcess::Now();
        auto saver = Run({"--fullscreen"});
        EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
        EXPECT_LT(CChildProcess::Now() - begin, kStartEndsWithin) << saver->Stderr();
        EXPECT_EQ(input.Wait(10), 0);
    }
}

TEST_F(WaylandTest, PointerMotionEndsFullScreenOnlyAfterTheFirstSecondShown)
{
    auto saver = Run({"--fullscreen"});
    ASSERT_TRUE(saver->WaitForStderr("surfaces are shown black", 30)) << saver->Stderr();
    const double shown = CChildProcess::Now();
    // A new pointer device moves at once: still within the grace period.
    Point(*g_pSway, {"move", "5", "5", "move", "5", "5"});
    EXPECT_FALSE(saver->WaitForStderr("stopped after", 0.2)) << saver->Stderr();
    // The grace period counts from the moment the outputs went black, not
    // from the end of the scenes' loading: motion just after the last load
    // (and a second after the black) ends the saver.
    ASSERT_TRUE(saver->WaitForStderr("view 1 placed", 30)) << saver->Stderr();
    const double wait = shown + 1.1 - CChildProcess::Now();
    if (wait > 0)
        usleep(static_cast<useconds_t>(wait * 1e6));
    Point(*g_pSway, {"move", "5", "5", "move", "5", "5"});
    ExpectEndsWithin(*saver, kKeyEndsWithin + 0.5);
}

TEST_F(WaylandTest, AHiddenWindowGetsNoFramesAndPlaysNoSoundUntilShownAndOnlyEscapeEndsIt)
{
    auto saver = Run({"--size", "200x150"});
    ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr();
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0][5], "1");  // a window of its own is the main display
    usleep(300000);
    // Another workspace hides the window; the compositor asks for no frame
    // until it shows the window again, and the saver draws none meanwhile.
    // Once nothing has been shown for a second the sound pauses: the device
    // writes nothing until the window shows again. (The wave backend resumes
    // writing from its header on, so a write shows in the file's time, not
    // its size.)
    ASSERT_EQ(g_pSway->Swaymsg("workspace 3"), 0);
    ASSERT_TRUE(saver->WaitForStderr("no view is shown, sound paused", 5)) << saver->Stderr();
    usleep(100000);
    const double pausedAt = WrittenAt(WaveFile());
    usleep(700000);
    EXPECT_EQ(WrittenAt(WaveFile()), pausedAt);
    ASSERT_EQ(g_pSway->Swaymsg("workspace 1"), 0);
    ASSERT_TRUE(saver->WaitForStderr("resumed after", 5)) << saver->Stderr();
    ASSERT_TRUE(saver->WaitForStderr("a view is shown again, sound resumed", 5)) << saver->Stderr();
    auto resumed = Lines(saver->Stderr(), kResumed);
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_GT(std::stod(resumed[0][2]), 1.2);
    const int framesBefore = std::stoi(resumed[0][3]);
    usleep(500000);
    EXPECT_GT(WrittenAt(WaveFile()), pausedAt);
    // Keys other than Escape leave the window be; Escape ends it.
    Type(*g_pSway, {"a"});
    EXPECT_FALSE(saver->WaitForStderr("stopped after", 0.3)) << saver->Stderr();
    Type(*g_pSway, {"-k", "Escape"});
    ExpectEndsWithin(*saver, kKeyEndsWithin);
    auto stopped = Lines(saver->Stderr(), kStopped);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_GT(std::stoi(stopped[0][2]), framesBefore + 5);  // drawing came back
}

TEST_F(WaylandTest, BuffersAreXrgb8888UnlessDeepColourIsAskedFor)
{
    // The formats of the shared-memory buffers the process makes (its black
    // one, then EGL's), as the client's own protocol log tells them:
    // XRGB8888 is 1, XRGB2101010 0x30335258.
    const std::regex createBuffer("create_buffer\\(new id wl_buffer@\\d+, \\d+, \\d+, \\d+, \\d+, (\\d+)\\)");
    const struct
    {
        const char* deep;
        const char* eglFormat;
    } cases[] = {{"0", "1"}, {"1", "808669784"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deep);
        auto saver = Run({"--size", "64x48", "--no-sound"},
                         {"WAYLAND_DEBUG=client", std::string("KESTRUNE_WAYLAND_DEEP_COLOR=") + c.deep});
        ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr().substr(0, 4000);
        saver->Signal(SIGTERM);
        EXPECT_EQ(saver->Wait(10), 0);
        auto formats = Lines(saver->Stderr(), createBuffer);
        ASSERT_GE(formats.size(), 2u);
        EXPECT_EQ(formats[0][1], "1");  // black
        for (size_t i = 1; i < formats.size(); ++i)
            EXPECT_EQ(formats[i][1], c.eglFormat);
    }
}

TEST_F(WaylandTest, OnBatteryTheWindowDrawsAtTheBatteryFrameRate)
{
    const std::string supplies = m_Dir.Path() + "/power_supply";
    WriteLaptopSupplies(supplies, false);
    auto saver = Run({"--size", "200x150", "--battery-fps", "5"}, {"KESTRUNE_POWER_SUPPLY_DIR=" + supplies});
    ASSERT_TRUE(saver->WaitForStderr("on battery, 5 frames a second", 30)) << saver->Stderr();
    usleep(1000000);
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
    auto stopped = Lines(saver->Stderr(), kStopped);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_LE(std::stoi(stopped[0][2]), 12);  // not thirty a second
}

TEST_F(WaylandTest, OutputsThatComeAndGoGetAndLoseTheirViewAndTheSoundMovesWhenItsOutputGoes)
{
    // A nested sway, whose outputs are windows on the suite's: closing such a
    // window takes the output away, as unplugging a monitor does. (The
    // headless backend cannot disable or remove an output.)
    CSwayCompositor nested({}, g_pSway);
    ASSERT_TRUE(nested.Ok()) << nested.Log();
    auto saver = Run({"--fullscreen"}, {}, &nested);
    ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr();
    ASSERT_EQ(nested.Swaymsg("create_output"), 0);
    ASSERT_TRUE(saver->WaitForStderr("view 1 placed: output WL-2", 30)) << saver->Stderr();
    usleep(300000);
    ASSERT_EQ(g_pSway->Swaymsg("[title=\"wlroots - WL-2\"] kill"), 0);
    ASSERT_TRUE(saver->WaitForStderr("view 1 stopped", 10)) << saver->Stderr();
    ASSERT_EQ(nested.Swaymsg("create_output"), 0);
    ASSERT_TRUE(saver->WaitForStderr("view 2 placed: output WL-3", 30)) << saver->Stderr();
    usleep(300000);
    // The sound's output goes: WL-3's view is made again with the sound.
    ASSERT_EQ(g_pSway->Swaymsg("[title=\"wlroots - WL-1\"] kill"), 0);
    ASSERT_TRUE(saver->WaitForStderr("view 3 placed: output WL-3", 30)) << saver->Stderr();
    usleep(800000);
    saver->Signal(SIGTERM);
    EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
    auto started = Lines(saver->Stderr(), kStarted);
    ASSERT_EQ(started.size(), 4u);
    for (size_t i = 0; i < started.size(); ++i)
    {
        const bool sounds = i == 0 || i == 3;
        EXPECT_EQ(started[i][5], sounds ? "1" : "0") << i;  // the main display
        EXPECT_EQ(started[i][6], sounds ? "1" : "0") << i;
    }
    // The sound plays again from the new main view: the wind is heard in
    // the last 0.4 s the device wrote.
    SWaveOut wave;
    ASSERT_TRUE(ReadWaveFile(WaveFile(), &wave));
    const size_t tail = size_t(wave.m_nRate * wave.m_nChannels * 2 / 5);
    ASSERT_GT(wave.m_Samples.size(), tail);
    wave.m_Samples.erase(wave.m_Samples.begin(), wave.m_Samples.end() - long(tail));
    EXPECT_GT(PeakOf(wave), 200);
    // The first output's view drew all along; the others lived a few hundred
    // milliseconds, in which a loaded machine may draw few frames or none.
    auto stopped = Lines(saver->Stderr(), kStopped);
    ASSERT_EQ(stopped.size(), 4u);
    for (const auto& s : stopped)
    {
        if (s[1] == "0")
        {
            EXPECT_GT(std::stoi(s[2]), 4) << s[0];
        }
    }
}

TEST_F(WaylandTest, OnALockersSocketEachProcessDrawsItsOutputAndOneHasSound)
{
    // As a locker runs its background program: one process per output, each
    // on a connection of its own handed over in WAYLAND_SOCKET.
    std::vector<std::unique_ptr<CChildProcess>> savers;
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);  // inherited by the child
        ASSERT_GE(fd, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const std::string path = g_pSway->Runtime() + "/" + g_pSway->Socket();
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        savers.push_back(Run({}, {"WAYLAND_DISPLAY=", "WAYLAND_SOCKET=" + std::to_string(fd),
                                  std::string("SWAYLOCK_PLUGIN_OUTPUT_NAME=") + output}));
        close(fd);
    }
    for (auto& saver : savers)
        ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr();
    usleep(500000);
    ExpectCanyon(*g_pSway, "HEADLESS-2", 320, 240);
    // Input is the locker's: a key ends neither.
    Type(*g_pSway, {"x"});
    int sounding = 0, writing = 0;
    for (size_t i = 0; i < savers.size(); ++i)
    {
        auto placed = Lines(savers[i]->Stderr(), kPlaced);
        ASSERT_EQ(placed.size(), 1u) << savers[i]->Stderr();
        EXPECT_EQ(placed[0][2], i == 0 ? "HEADLESS-1" : "HEADLESS-2");
        sounding += Count(savers[i]->Stderr(), "sound 1");
        // The process that plays sound holds the wave file open.
        const std::string fds = "/proc/" + std::to_string(savers[i]->Pid()) + "/fd";
        for (int n = 0; n < 256; ++n)
        {
            char target[4096] = {};
            if (readlink((fds + "/" + std::to_string(n)).c_str(), target, sizeof(target) - 1) > 0 &&
                target == WaveFile())
                ++writing;
        }
        EXPECT_FALSE(savers[i]->WaitForStderr("stopped after", 0)) << savers[i]->Stderr();
    }
    EXPECT_EQ(sounding, 1);
    EXPECT_EQ(writing, 1);
    for (auto& saver : savers)
    {
        saver->Signal(SIGTERM);
        EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
    }
}

TEST_F(WaylandTest, FailuresGiveOneLineAndStatusOne)
{
    const struct
    {
        std::vector<std::string> env;
        const char* message;
    } cases[] = {
        // No EGL vendor library at all: EGL refuses the display.
        {{"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"}, "no OpenGL on the Wayland display: egl"},
        {{"WAYLAND_DISPLAY=no-such-socket"}, "cannot connect to the Wayland display 'no-such-socket'"},
        {{"WAYLAND_DISPLAY="}, "neither WAYLAND_DISPLAY nor DISPLAY is set"},
    };
    for (const auto& c : cases)
    {
        auto saver = Run({"--fullscreen"}, c.env);
        EXPECT_EQ(saver->Wait(20), 1) << c.message;
        std::string err = saver->Stderr();
        const std::string handled = "kestrune: stop signals handled\n";
        if (err.compare(0, handled.size(), handled) == 0)
            err.erase(0, handled.size());
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(Count(err, "\n"), 1) << err;
    }
}

TEST_F(WaylandTest, ACompositorThatGoesAwayEndsTheSaverWithOneLine)
{
    std::unique_ptr<CSwayCompositor> sway(new CSwayCompositor({"output HEADLESS-1 mode 320x240"}));
    ASSERT_TRUE(sway->Ok()) << sway->Log();
    // While a scene loads, while it draws, and by an ordinary end.
    const struct
    {
        const char* mode;
        const char* after;
    } cases[] = {{"--fullscreen", "shown black"}, {"--fullscreen", "view 0 placed"}, {"--window", "view 0 placed"}};
    for (const auto& c : cases)
    {
        const std::string mode = c.mode;
        SCOPED_TRACE(mode + " " + c.after);
        auto saver = Run({mode}, {}, sway.get());
        ASSERT_TRUE(saver->WaitForStderr(c.after, 30)) << saver->Stderr();
        if (mode == "--window")
            sway.reset();
        else
            ASSERT_EQ(kill(sway->Pid(), SIGKILL), 0);
        EXPECT_EQ(saver->Wait(10), 1) << saver->Stderr();
        EXPECT_EQ(Count(saver->Stderr(), "kestrune: the Wayland compositor closed the connection\n"), 1)
            << saver->Stderr();
        EXPECT_EQ(Count(saver->Stderr(), "(Success)"), 0) << saver->Stderr();
        if (sway)
        {
            sway.reset(new CSwayCompositor({"output HEADLESS-1 mode 320x240"}));
            ASSERT_TRUE(sway->Ok()) << sway->Log();
        }
    }
}

TEST_F(WaylandTest, TheReadmesSwayidleRecipeRunsOnThisSway)
{
    // Every swaymsg command of the first swayidle block, as written.
    const std::string readme = ReadFileBytes(KESTRUNE_SOURCE_DIR "/README.md");
    const size_t block = readme.find("exec swayidle -w");
    ASSERT_NE(block, std::string::npos);
    const std::string recipe = readme.substr(block, readme.find("```", block) - block);
    const std::regex command("swaymsg \"([^\"]+)\"");
    int found = 0;
    for (auto it = std::sregex_iterator(recipe.begin(), recipe.end(), command); it != std::sregex_iterator(); ++it)
    {
        ++found;
        std::string output;
        EXPECT_EQ(g_pSway->Tool({"swaymsg", "-s", g_pSway->Ipc(), (*it)[1]}, &output), 0) << (*it)[1] << ": " << output;
    }
    EXPECT_EQ(found, 2) << recipe;
    ASSERT_EQ(g_pSway->Swaymsg("output * dpms on"), 0);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CSwayEnvironment);
    return RUN_ALL_TESTS();
}
