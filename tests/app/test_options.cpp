// The command line, the choice of display system and the global
// coordinates of monitors.
#include "app/HostChoice.h"
#include "app/Options.h"
#include "platform/common/ScreenLayout.h"

#include "support/ParseArgs.h"

#include <gtest/gtest.h>

#include <initializer_list>

// A refused command line must return kParseError with a message on one line. Options that choose a
// mode exclude each other, and a value outside its range is refused, not clamped.
TEST(Options, ErrorsNameTheProblem)
{
    struct
    {
        std::initializer_list<const char*> args;
        // Looked for as a part of the error, so a row may give just the words that matter to it.
        const char* message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--size", "12"}, "bad size '12'"},
        {{"--size", "0x5"}, "bad size"},
        {{"--size", "10x"}, "bad size"},
        {{"--size", "20000x10"}, "bad size"},
        {{"--volume", "101"}, "bad volume '101'"},
        {{"--volume", "-1"}, "bad volume"},
        {{"-window-id", "zz"}, "bad window id 'zz'"},
        {{"-window-id", "0"}, "window id '0' is no window"},
        {{"-window-id", "0x0"}, "window id '0x0' is no window"},
        {{"--battery-fps", "0"}, "bad battery-fps '0' (expected 1 to 60)"},
        {{"--fullscreen", "--render", "a.png"}, "exclude each other"},
        {{"-window", "-root"}, "exclude each other"},
        {{"--configure", "-window-id", "0x20"}, "exclude each other"},
        {{"--register", "-root"}, "exclude each other"},
        {{"-delay", "-5"}, "bad delay '-5'"},
        {{"-delay", "fast"}, "bad delay"},
        {{"-geometry", "640x"}, "bad geometry '640x'"},
        {{"-geometry", "+10"}, "bad geometry"},
        {{"-geometry", "10x10+-5+5"}, "bad geometry"},
        {{"-visual"}, "needs a value"},
        {{"--render", "a.png", "--frames", "2", "--seconds", "1"}, "exclude each other"},
        {{"--render", "a.png", "--frame-rate", "0"}, "bad frame rate"},
        {{"--render", "a.png", "--seconds", "nan"}, "bad duration"},
        {{"--render"}, "needs a value"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--wayland", "-root"}, "exclude each other"},
        {{"-window-id", "0x20", "--wayland"}, "exclude each other"},
        {{"--sound-output", ""}, "needs an output name"},
    };
    for (const auto& c : cases)
    {
        // New for each row, so that neither a mode nor a message from the row before can influence
        // the result.
        SOptions options;
        std::string error;
        // The first argument labels a failure; each row has at least one, so reading it is valid.
        EXPECT_EQ(Parse(c.args, options, error), kParseError) << *c.args.begin();
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// Overrides are kept by index: in these checks 0 is the volume, 1 the sound switch and 2 the
// battery frame rate. A mode that draws into a given window counts as a preview unless
// --no-preview is given.
TEST(Options, XScreenSaverStyleAndOwnModes)
{
    SOptions o;
    std::string error;
    ASSERT_EQ(Parse({"-root"}, o, error), kParseRun);
    EXPECT_EQ(o.m_nMode, kModeRoot);
    EXPECT_FALSE(o.IsPreview());

    SOptions w;
    ASSERT_EQ(Parse({"-window-id", "0x1f", "--volume", "0"}, w, error), kParseRun);
    EXPECT_EQ(w.m_nMode, kModeWindowId);
    EXPECT_EQ(w.m_nWindowId, 31u);
    EXPECT_TRUE(w.IsPreview());
    // A volume of 0 is a valid setting, so the value alone cannot tell "given as 0" from "not
    // given"; IsSet makes that difference.
    EXPECT_TRUE(w.m_Overrides.IsSet(0));
    EXPECT_EQ(w.m_Overrides.m_nValue[0], 0);
    // Volume 0 must not be turned into "sound off".
    EXPECT_FALSE(w.m_Overrides.IsSet(1));

    SOptions b;
    ASSERT_EQ(Parse({"-battery-fps", "20"}, b, error), kParseRun);
    EXPECT_TRUE(b.m_Overrides.IsSet(2));
    EXPECT_EQ(b.m_Overrides.m_nValue[2], 20);

    SOptions n;
    // The same option with two dashes and a decimal number.
    ASSERT_EQ(Parse({"--window-id", "42", "--no-preview"}, n, error), kParseRun);
    EXPECT_FALSE(n.IsPreview());

    SOptions r;
    ASSERT_EQ(Parse({"--render", "out/", "--size", "320x200", "--seconds", "1", "--frame-rate", "10"}, r, error),
              kParseRun);
    // The duration is turned into a count of frames: 1 second at 10 frames per second is 10.
    EXPECT_EQ(r.m_nFrames, 10);
    EXPECT_EQ(r.m_nWidth, 320);
    EXPECT_EQ(r.m_nHeight, 200);
    // Offscreen renders are silent unless --sound says otherwise.
    EXPECT_TRUE(r.m_Overrides.IsSet(1));
    EXPECT_EQ(r.m_Overrides.m_nValue[1], 0);
    SOptions loud;
    ASSERT_EQ(Parse({"--render", "a.png", "--sound"}, loud, error), kParseRun);
    // An explicit --sound must win over the silence that rendering sets by default.
    EXPECT_EQ(loud.m_Overrides.m_nValue[1], 1);

    // The settings dialog's preview: -root with a window draws into the window.
    SOptions both;
    // Two modes are given here, yet this pair is accepted and the window wins, unlike "-window
    // -root", which is an error.
    ASSERT_EQ(Parse({"-root", "--window-id", "0x2a"}, both, error), kParseRun);
    EXPECT_EQ(both.m_nMode, kModeWindowId);
    EXPECT_EQ(both.m_nWindowId, 42u);
    EXPECT_TRUE(both.IsPreview());

    SOptions c;
    ASSERT_EQ(Parse({"--configure"}, c, error), kParseRun);
    EXPECT_EQ(c.m_nMode, kModeConfigure);

    SOptions h;
    // Help and version are told to the caller through the return value, not as a mode in the
    // options.
    EXPECT_EQ(Parse({"--help"}, h, error), kParseHelp);
    EXPECT_EQ(Parse({"--version"}, h, error), kParseVersion);
}

// Runs one command line with both styles of dashes. For -install, -noinstall, -visual and -mono
// the test asks only that they are accepted.
TEST(Options, TheOptionsEveryHackTakesWithOneDashOrTwo)
{
    for (const char* dashes : {"-", "--"})
    {
        const std::string d(dashes);
        // These strings own the text that argv points into, so the vector must not change once the
        // pointers are taken.
        std::vector<std::string> strings = {"kestrune", d + "root", d + "delay", "10000", d + "fps",
                                            d + "install", d + "noinstall", d + "visual", "best", d + "mono"};
        std::vector<char*> argv;
        // argv holds pointers to writable characters, which is why the address of the first one is
        // used and not c_str().
        for (std::string& s : strings)
            argv.push_back(&s[0]);
        // As in main, a null pointer ends the array; it is not part of the count passed below,
        // which comes from strings.
        argv.push_back(nullptr);
        SOptions o;
        std::string error;
        ASSERT_EQ(ParseOptions(static_cast<int>(strings.size()), argv.data(), o, error), kParseRun) << error;
        EXPECT_EQ(o.m_nMode, kModeRoot);
        EXPECT_EQ(o.m_nDelay, 10000);
        EXPECT_TRUE(o.m_bShowFps);
    }
    struct
    {
        const char* geometry;
        int width, height, x, y;
        // The offsets are stored without their sign, and the flags say which edge they are
        // measured from. "-0" needs this, as a number alone could not tell it from "+0":
        // "100x50-0-30" gives x 0 and y 30, both flags set.
        bool position, fromRight, fromBottom;
    } cases[] = {
        {"640x480+10+20", 640, 480, 10, 20, true, false, false},
        {"320x200", 320, 200, 0, 0, false, false, false},
        {"+5+6", 1280, 720, 5, 6, true, false, false},
        {"100x50-0-30", 100, 50, 0, 30, true, true, true},
    };
    for (const auto& c : cases)
    {
        SOptions o;
        std::string error;
        ASSERT_EQ(Parse({"-window", "-geometry", c.geometry}, o, error), kParseRun) << c.geometry << error;
        EXPECT_EQ(o.m_nMode, kModeWindow);
        // A geometry that names only a position, such as "+5+6", leaves the size at its default of
        // 1280 by 720.
        EXPECT_EQ(o.m_nWidth, c.width) << c.geometry;
        EXPECT_EQ(o.m_nHeight, c.height) << c.geometry;
        EXPECT_EQ(o.m_bPositionGiven, c.position) << c.geometry;
        EXPECT_EQ(o.m_nX, c.x) << c.geometry;
        EXPECT_EQ(o.m_nY, c.y) << c.geometry;
        EXPECT_EQ(o.m_bXFromRight, c.fromRight) << c.geometry;
        EXPECT_EQ(o.m_bYFromBottom, c.fromBottom) << c.geometry;
    }
}

// 0 stands for text that is no window id, so the parser needs no separate error result. A leading
// zero does not mean octal, hence "010" is 10. Signs are refused even behind "0x", and 0x100000000
// is refused because it is one more than 32 bits can hold.
TEST(Options, WindowIds)
{
    struct
    {
        const char* text;
        unsigned long id;
    } cases[] = {{"0x1F", 31}, {"0X20", 32}, {"42", 42}, {"010", 10}, {"0x", 0}, {"", 0},
                 {"-1", 0},    {"0x-1", 0},  {"12ab", 0}, {"0x100000000", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseWindowId(c.text), c.id) << c.text;
}

// Wayland is chosen for windowed and full screen modes if either Wayland variable is set and not
// empty, or if --wayland asks for it. An explicit --display leads to X11, and so do -root and
// -window-id, even with a compositor named.
TEST(HostChoice, WaylandForWindowsAndFullScreenWhenACompositorIsNamed)
{
    struct
    {
        std::initializer_list<const char*> args;
        // The variables are passed in as arguments, null meaning unset, so the outcome does not
        // depend on the session the test runs in.
        const char* waylandDisplay;
        const char* waylandSocket;
        const char* display;
        EHostKind host;
    } cases[] = {
        {{}, "wayland-1", nullptr, ":0", kHostWayland},
        {{"--fullscreen"}, nullptr, "5", nullptr, kHostWayland},  // a locker's connection
        {{}, "", "", ":0", kHostX11},                               // empty is unset
        {{"--wayland"}, nullptr, nullptr, ":0", kHostWayland},
        {{"--display", ":1"}, "wayland-1", nullptr, nullptr, kHostX11},
        {{"-root"}, "wayland-1", nullptr, ":0", kHostX11},
        {{"-window-id", "0x20"}, "wayland-1", nullptr, ":0", kHostX11},
        {{"--fullscreen"}, nullptr, nullptr, nullptr, kHostNone},
        {{"-root"}, "wayland-1", nullptr, nullptr, kHostNone},
    };
    for (const auto& c : cases)
    {
        SOptions options;
        std::string error;
        ASSERT_EQ(Parse(c.args, options, error), kParseRun) << error;
        // With kHostNone expected, ChooseHost has to fill error as well, which the check below
        // reads.
        EXPECT_EQ(ChooseHost(options, c.waylandDisplay, c.waylandSocket, c.display, error), c.host)
            << (c.args.size() ? *c.args.begin() : "(none)") << " " << (c.display ? c.display : "-");
        if (c.host == kHostNone)
        {
            // "-root" fails here although a compositor is named: it needs an X11 display, and the
            // message has to say so.
            EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;
        }
    }
    // The message without any display names both variables.
    SOptions options;
    std::string error;
    ChooseHost(options, nullptr, nullptr, nullptr, error);
    EXPECT_NE(error.find("neither WAYLAND_DISPLAY nor DISPLAY"), std::string::npos) << error;
}

TEST(ScreenLayout, OnlyTheMainMonitorOfScreenZeroSitsAtTheOrigin)
{
    // Screen 0: two monitors, the right one primary. Screen 1: one monitor
    // at its own (0, 0), marked primary as well (each screen may have one).
    std::vector<SScreenInfo> screens = {
        {3840, 1080, {{0, 0, 1920, 1080, false}, {1920, 0, 1920, 1080, true}}},
        {1280, 1024, {{0, 0, 1280, 1024, true}}},
    };
    // Screens are laid side by side, so screen 1 starts at 3840, the width of screen 0. The place
    // of the main monitor, 1920, is then subtracted throughout: the left monitor comes to 0 - 1920
    // = -1920 and screen 1 to 3840 - 1920 = 1920.
    CScreenLayout layout(screens);
    SRect left = layout.GlobalFrame(0, 0, 0, 1920, 1080);
    SRect primary = layout.GlobalFrame(0, 1920, 0, 1920, 1080);
    SRect other = layout.GlobalFrame(1, 0, 0, 1280, 1024);
    EXPECT_EQ(primary.x, 0);
    EXPECT_EQ(primary.y, 0);
    EXPECT_EQ(left.x, -1920);
    EXPECT_EQ(other.x, 1920);  // right of screen 0, whichever screen is the default

    // Without a primary, screen 0's first monitor in the server's order.
    screens[0].m_Monitors = {{1920, 0, 1920, 1080, false}, {0, 0, 1920, 1080, false}};
    // Built anew from the changed list. The monitor at 1920 is listed first, so it takes the
    // origin although it is not the leftmost one.
    CScreenLayout first(screens);
    EXPECT_EQ(first.GlobalFrame(0, 1920, 0, 10, 10).x, 0);
    EXPECT_EQ(first.GlobalFrame(0, 0, 0, 10, 10).x, -1920);
    // Without monitors, screen 0's own corner.
    screens[0].m_Monitors.clear();
    CScreenLayout bare(screens);
    EXPECT_EQ(bare.GlobalFrame(0, 0, 0, 10, 10).x, 0);
    // Nothing is subtracted now, so screen 1 stays at the full width of screen 0.
    EXPECT_EQ(bare.GlobalFrame(1, 0, 0, 10, 10).x, 3840);
}

TEST(ScreenLayout, MonitorsDropMirrorsAndFallBackToTheScreen)
{
    // Screen 0 lists the same rectangle twice, with only the second marked primary, and then a
    // monitor of no size. Screen 1 lists none at all.
    std::vector<SScreenInfo> screens = {
        {1920, 1080, {{0, 0, 1920, 1080, false}, {0, 0, 1920, 1080, true}, {0, 0, 0, 0, false}}},
        {800, 600, {}},
    };
    CScreenLayout layout(screens);
    std::vector<SMonitor> first = layout.Monitors(0);
    ASSERT_EQ(first.size(), 1u);
    // The flag has to survive whichever of the two equal entries is dropped; otherwise the screen
    // would be left without a primary.
    EXPECT_TRUE(first[0].m_bPrimary);
    std::vector<SMonitor> second = layout.Monitors(1);
    ASSERT_EQ(second.size(), 1u);
    // Without monitors the whole screen is reported as one, so a caller still gets a place to
    // draw.
    EXPECT_EQ(second[0].width, 800);
    EXPECT_EQ(second[0].height, 600);

    // A projector that mirrors the top-left part of a larger panel lies
    // inside it: the panel's view covers it, and it passes on its primary
    // flag, so that exactly one view is at the origin.
    screens[0].m_Monitors = {{0, 0, 1920, 1080, false}, {0, 0, 1024, 768, true}, {1920, 0, 1280, 1024, false}};
    CScreenLayout mirrored(screens);
    std::vector<SMonitor> kept = mirrored.Monitors(0);
    // The 1024 by 768 monitor lies inside the panel and goes; the third only touches the panel's
    // edge at x = 1920 and stays.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].width, 1920);
    EXPECT_TRUE(kept[0].m_bPrimary);
    EXPECT_EQ(kept[1].x, 1920);
    // The origin is the panel at (0, 0), so the monitor beside it keeps its x of 1920.
    EXPECT_EQ(mirrored.GlobalFrame(0, 1920, 0, 1280, 1024).x, 1920);
}
