// Parsing the command line with getopt_long_only; the settings' options come
// from the settings table. The options every XScreenSaver hack takes are
// here too: -delay, -fps, -window, -geometry, and -install, -noinstall,
// -visual and -mono, which are accepted and change nothing.
#include "app/Options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace
{
enum EOption
{
    kOptHelp = 1000,
    kOptVersion,
    kOptFullscreen,
    kOptRoot,
    kOptWindowId,
    kOptPreview,
    kOptNoPreview,
    kOptDisplay,
    kOptWayland,
    kOptSoundOutput,
    kOptRender,
    kOptSize,
    kOptFrames,
    kOptSeconds,
    kOptFrameRate,
    kOptStartTime,
    kOptPack,
    kOptModelSheet,
    kOptConfigure,
    kOptRegister,
    kOptDelay,
    kOptFps,
    kOptWindow,
    kOptGeometry,
    kOptHarmless,        // no argument, no effect
    kOptHarmlessValue,   // an argument, no effect
    kOptSettingOn = 2000,   // + index in the settings table
    kOptSettingOff = 3000,  // + index in the settings table
};

const option kFixedOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {"fullscreen", no_argument, nullptr, kOptFullscreen},
    {"root", no_argument, nullptr, kOptRoot},
    {"window-id", required_argument, nullptr, kOptWindowId},
    {"preview", no_argument, nullptr, kOptPreview},
    {"no-preview", no_argument, nullptr, kOptNoPreview},
    {"display", required_argument, nullptr, kOptDisplay},
    {"wayland", no_argument, nullptr, kOptWayland},
    {"sound-output", required_argument, nullptr, kOptSoundOutput},
    {"render", required_argument, nullptr, kOptRender},
    {"size", required_argument, nullptr, kOptSize},
    {"frames", required_argument, nullptr, kOptFrames},
    {"seconds", required_argument, nullptr, kOptSeconds},
    {"frame-rate", required_argument, nullptr, kOptFrameRate},
    {"start-time", required_argument, nullptr, kOptStartTime},
    {"pack", required_argument, nullptr, kOptPack},
    {"model-sheet", required_argument, nullptr, kOptModelSheet},
    {"configure", no_argument, nullptr, kOptConfigure},
    {"register", no_argument, nullptr, kOptRegister},
    {"delay", required_argument, nullptr, kOptDelay},
    {"fps", no_argument, nullptr, kOptFps},
    {"window", no_argument, nullptr, kOptWindow},
    {"geometry", required_argument, nullptr, kOptGeometry},
    {"install", no_argument, nullptr, kOptHarmless},
    {"noinstall", no_argument, nullptr, kOptHarmless},
    {"mono", no_argument, nullptr, kOptHarmless},
    {"visual", required_argument, nullptr, kOptHarmlessValue},
};

bool ParseInt(const char* text, long min, long max, int& out)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < min || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseDouble(const char* text, double min, double max, double& out)
{
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(value) || value < min || value > max)
        return false;
    out = value;
    return true;
}

bool ParseSize(const char* text, int& width, int& height)
{
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    std::string w(text, static_cast<size_t>(x - text));
    return !w.empty() && w[0] != '+' && x[1] != '+' && ParseInt(w.c_str(), 1, 16384, width) &&
           ParseInt(x + 1, 1, 16384, height);
}

// X's geometry: "WxH", "+X+Y", "-X-Y" or "WxH+X+Y"; a minus puts the window
// that far from the right or bottom edge.
bool ParseGeometry(const char* text, SOptions& options)
{
    std::string g(text);
    size_t sign = g.find_first_of("+-");
    std::string size = g.substr(0, sign);
    if (!size.empty() && !ParseSize(size.c_str(), options.m_nWidth, options.m_nHeight))
        return false;
    if (sign == std::string::npos)
        return !size.empty();
    size_t second = g.find_first_of("+-", sign + 1);
    if (second == std::string::npos)
        return false;
    std::string x = g.substr(sign + 1, second - sign - 1), y = g.substr(second + 1);
    if (x.empty() || y.empty() || x[0] == '+' || x[0] == '-' || y[0] == '+' || y[0] == '-')
        return false;
    if (!ParseInt(x.c_str(), 0, 65535, options.m_nX) || !ParseInt(y.c_str(), 0, 65535, options.m_nY))
        return false;
    options.m_bXFromRight = g[sign] == '-';
    options.m_bYFromBottom = g[second] == '-';
    options.m_bPositionGiven = true;
    return true;
}

// The modes given on the command line; -root and -window-id together are
// the settings dialog's preview (the window wins).
struct SModes
{
    bool m_bGiven[kModeRegister + 1] = {};

    bool Resolve(SOptions& options, std::string& error) const
    {
        int count = 0;
        for (int m = 0; m <= kModeRegister; ++m)
            if (m_bGiven[m] && !(m == kModeRoot && m_bGiven[kModeWindowId]))
            {
                options.m_nMode = static_cast<EHostMode>(m);
                ++count;
            }
        if (count > 1)
        {
            error = "-window, --fullscreen, -root (or -window-id), --render, --model-sheet, --configure and "
                    "--register exclude each other";
            return false;
        }
        return true;
    }
};
}  // namespace

EParseResult ParseOptions(int argc, char* argv[], SOptions& options, std::string& error)
{
    std::vector<option> table(std::begin(kFixedOptions), std::end(kFixedOptions));
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        table.push_back({s.m_pOption, s.m_nKind == kSettingInteger ? required_argument : no_argument, nullptr,
                         kOptSettingOn + static_cast<int>(i)});
        if (s.m_pNegOption)
            table.push_back({s.m_pNegOption, no_argument, nullptr, kOptSettingOff + static_cast<int>(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});

    SModes modes;
    bool framesGiven = false;
    bool secondsGiven = false;
    double seconds = 0;
    optind = 0;  // a full reset, so that parsing can run more than once
    opterr = 0;
    for (;;)
    {
        int longIndex = -1;
        int c = getopt_long_only(argc, argv, "+:h", table.data(), &longIndex);
        if (c == -1)
            break;
        const char* arg = optarg;
        switch (c)
        {
        case 'h':
        case kOptHelp:
            return kParseHelp;
        case kOptVersion:
            return kParseVersion;
        case kOptFullscreen:
            modes.m_bGiven[kModeFullscreen] = true;
            break;
        case kOptRoot:
            modes.m_bGiven[kModeRoot] = true;
            break;
        case kOptWindow:
            modes.m_bGiven[kModeWindow] = true;
            break;
        case kOptConfigure:
            modes.m_bGiven[kModeConfigure] = true;
            break;
        case kOptRegister:
            modes.m_bGiven[kModeRegister] = true;
            break;
        case kOptWindowId:
            modes.m_bGiven[kModeWindowId] = true;
            options.m_nWindowId = ParseWindowId(arg);
            if (!options.m_nWindowId)
            {
                unsigned long number = 1;
                error = ParseWindowNumber(arg, number)
                            ? std::string("window id '") + arg + "' is no window (X window ids are above 0)"
                            : std::string("bad window id '") + arg + "' (expected 0x… or a decimal number)";
                return kParseError;
            }
            break;
        case kOptPreview:
            options.m_nPreview = 1;
            break;
        case kOptNoPreview:
            options.m_nPreview = 0;
            break;
        case kOptDisplay:
            options.m_Display = arg;
            break;
        case kOptWayland:
            options.m_bWayland = true;
            break;
        case kOptSoundOutput:
            if (!*arg)
            {
                error = "--sound-output needs an output name";
                return kParseError;
            }
            options.m_SoundOutput = arg;
            break;
        case kOptRender:
        case kOptModelSheet:
            modes.m_bGiven[c == kOptRender ? kModeRender : kModeModelSheet] = true;
            if (!*arg)
            {
                error = c == kOptRender ? "--render needs a file or folder name" : "--model-sheet needs a file name";
                return kParseError;
            }
            options.m_RenderPath = arg;
            break;
        case kOptSize:
            if (!ParseSize(arg, options.m_nWidth, options.m_nHeight))
            {
                error = std::string("bad size '") + arg + "' (expected WIDTHxHEIGHT, each 1 to 16384)";
                return kParseError;
            }
            break;
        case kOptFrames:
            if (!ParseInt(arg, 1, 1000000, options.m_nFrames))
            {
                error = std::string("bad frame count '") + arg + "' (expected 1 to 1000000)";
                return kParseError;
            }
            framesGiven = true;
            break;
        case kOptSeconds:
            if (!ParseDouble(arg, 0.0, 86400.0, seconds) || seconds <= 0)
            {
                error = std::string("bad duration '") + arg + "' (expected seconds above 0)";
                return kParseError;
            }
            secondsGiven = true;
            break;
        case kOptFrameRate:
            if (!ParseDouble(arg, 0.0, 1000.0, options.m_dFrameRate) || options.m_dFrameRate <= 0)
            {
                error = std::string("bad frame rate '") + arg + "' (expected above 0, at most 1000)";
                return kParseError;
            }
            break;
        case kOptStartTime:
            if (!ParseDouble(arg, 0.0, 1e9, options.m_dStartTime))
            {
                error = std::string("bad start time '") + arg + "' (expected 0 to 1e9 seconds)";
                return kParseError;
            }
            break;
        case kOptPack:
            options.m_PackPath = arg;
            break;
        case kOptDelay:
            if (!ParseInt(arg, 0, 10000000, options.m_nDelay))
            {
                error = std::string("bad delay '") + arg + "' (expected 0 to 10000000 microseconds)";
                return kParseError;
            }
            break;
        case kOptFps:
            options.m_bShowFps = true;
            break;
        case kOptGeometry:
            if (!ParseGeometry(arg, options))
            {
                error = std::string("bad geometry '") + arg + "' (expected WxH+X+Y, WxH or +X+Y)";
                return kParseError;
            }
            break;
        case kOptHarmless:
        case kOptHarmlessValue:
            break;
        case ':':
            error = std::string("option '") + argv[optind - 1] + "' needs a value";
            return kParseError;
        case '?':
            error = std::string("unknown option '") + argv[optind - 1] + "'";
            return kParseError;
        default:
            if (c >= kOptSettingOff && c < kOptSettingOff + static_cast<int>(g_nSettings))
                options.m_Overrides.Set(static_cast<size_t>(c - kOptSettingOff), 0);
            else if (c >= kOptSettingOn && c < kOptSettingOn + static_cast<int>(g_nSettings))
            {
                const size_t index = static_cast<size_t>(c - kOptSettingOn);
                const SSetting& s = g_Settings[index];
                int value = 1;
                if (s.m_nKind == kSettingInteger && !ParseInt(arg, s.m_nMin, s.m_nMax, value))
                {
                    error = std::string("bad ") + s.m_pOption + " '" + arg + "' (expected " +
                            std::to_string(s.m_nMin) + " to " + std::to_string(s.m_nMax) + ")";
                    return kParseError;
                }
                options.m_Overrides.Set(index, value);
            }
            break;
        }
    }
    if (optind < argc)
    {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return kParseError;
    }
    if (!modes.Resolve(options, error))
        return kParseError;
    if (options.m_bWayland && (options.m_nMode == kModeRoot || options.m_nMode == kModeWindowId))
    {
        error = "--wayland and -root (or -window-id) exclude each other: those draw on X11";
        return kParseError;
    }
    if (framesGiven && secondsGiven)
    {
        error = "--frames and --seconds exclude each other";
        return kParseError;
    }
    if (secondsGiven)
    {
        double frames = std::ceil(seconds * options.m_dFrameRate - 1e-9);
        if (frames > 1000000)
        {
            error = "--seconds gives more than 1000000 frames";
            return kParseError;
        }
        options.m_nFrames = frames < 1 ? 1 : static_cast<int>(frames);
    }
    // Offscreen renders are silent unless sound is asked for.
    if (options.m_nMode == kModeRender)
        for (size_t i = 0; i < g_nSettings; ++i)
            if (g_Settings[i].m_pField == &SCONFIG::m_nEnableSounds && !options.m_Overrides.IsSet(i))
                options.m_Overrides.Set(i, 0);
    return kParseRun;
}

std::string UsageText(const std::vector<std::string>& packPaths)
{
    std::string text =
        "Usage: kestrune [OPTION]...\n"
        "An OpenGL flight along a canyon, with a flock of pterodactyls.\n"
        "\n"
        "Where to draw (default: a 1280x720 window; Esc or closing it quits):\n"
        "  -window             a window of its own (the default)\n"
        "  -geometry WxH+X+Y   the window's size and place\n"
        "  --fullscreen        one view per monitor (Wayland: per output); any key,\n"
        "                      click or pointer motion quits\n"
        "  -root, --root       the window in $XSCREENSAVER_WINDOW, or the root window\n"
        "  -window-id ID       an existing window (0x... or decimal); a preview\n"
        "                      unless --no-preview; also with -root (the settings\n"
        "                      dialog's preview)\n"
        "  --preview           the view is a preview thumbnail (never any sound)\n"
        "  --no-preview        the view is not a preview\n"
        "  --display NAME      the X display (default: $DISPLAY)\n"
        "  --wayland           draw on the Wayland compositor (the default for the\n"
        "                      window and full screen when $WAYLAND_DISPLAY is set)\n"
        "  --sound-output NAME on Wayland, the output whose view plays sound\n"
        "                      (default: the first output)\n"
        "  --render OUT        no display: draw offscreen to OUT.png, or one PNG per\n"
        "                      frame into the folder OUT (an existing folder or a\n"
        "                      name ending in '/'); a file gets the last frame\n"
        "  --size WxH          render or window size (default 1280x720)\n"
        "  --frames N          frames to render (default 1)\n"
        "  --seconds S         render S seconds of frames instead\n"
        "  --frame-rate F      the virtual clock advances 1/F s per frame (default 30)\n"
        "  --start-time T      the virtual clock starts at T seconds (default 0)\n"
        "  --model-sheet OUT   no display: draw the pack's pterodactyl alone from\n"
        "                      several sides and in each of its tracks to OUT.png\n"
        "  -delay USEC         microseconds between frames (default 33333, 30 per second)\n"
        "  -fps                show the frame rate and the CPU load\n"
        "  -install, -noinstall, -visual V, -mono\n"
        "                      accepted for XScreenSaver; they change nothing\n"
        "  --configure         open the settings sheet (sounds, volume, frame rate on\n"
        "                      battery)\n"
        "  --register          add Kestrune to the programs of your ~/.xscreensaver,\n"
        "                      so that xscreensaver-settings offers it\n"
        "\n"
        "Settings (they override the stored preferences for this run):\n";
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        std::string left = std::string("  --") + s.m_pOption + (s.m_nKind == kSettingInteger ? " N" : "");
        if (s.m_pNegOption)
            left += std::string(", --") + s.m_pNegOption;
        left.resize(left.size() < 22 ? 22 : left.size() + 1, ' ');
        text += left + s.m_pHelp + "\n";
    }
    text +=
        "  (--render is silent unless --sound is given; then what was heard is\n"
        "   written beside the frames, OUT.wav or OUT/sound.wav)\n"
        "\n"
        "  --pack PATH         the media pack to use\n"
        "  -h, --help          this text\n"
        "  --version           the version\n"
        "\n"
        "The media pack is looked for in:\n";
    for (const std::string& path : packPaths)
        text += "  " + path + "\n";
    return text;
}
