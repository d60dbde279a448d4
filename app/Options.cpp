// Parsing the command line with getopt_long_only from a table of options,
// each with its kind, range and message; the settings' options come from the
// settings table. The options every XScreenSaver hack takes are
// here too: -delay, -fps, -window, -geometry, and -install, -noinstall,
// -visual and -mono, which are accepted and change nothing.
#include "app/Options.h"

#include "daemon/IdleDelay.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace
{
// What the parse has gathered besides the options record: the modes given,
// whether --frames or --seconds came, --seconds' value, and the message of
// the first bad value.
struct SParseState
{
    // Keeps a reference, so parsed values land in the caller's record at once and stay there even
    // when a later argument ends the parse with an error.
    explicit SParseState(SOptions& options) : m_Options(options) {}

    SOptions& m_Options;
    // Indexed by EHostMode. The size and ResolveModes' loop both take kModeDaemon as the highest
    // mode, so a mode added after it needs both changed.
    bool m_bModes[kModeDaemon + 1] = {};
    bool m_bFramesGiven = false;
    bool m_bSecondsGiven = false;
    // Turned into frames only in CheckTogether, because --frame-rate may follow --seconds on the
    // command line.
    double m_dSeconds = 0;
    // While this is empty, ApplyOption builds the message from the table entry; a parser that sets
    // it keeps its own wording.
    std::string m_Error;
};

// Takes the whole text or fails: end == text catches an empty or non-numeric argument, *end
// catches trailing characters as in "12x", and errno catches overflow. out changes only on
// success. min and max must fit an int, since the value is cast to one.
bool ParseInt(const char* text, long min, long max, int& out)
{
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (errno || end == text || *end || value < min || value > max)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Works like ParseInt, both ends of the range included. strtod also reads "nan" and "inf"; the
// isfinite test is needed because a NaN compares false with both limits and would pass them.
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

// Splits at the first 'x'. "640x480x2" fails because ParseInt finds "x2" after the height. A good
// width is stored even when the height is then refused.
bool ParseSize(const char* text, int& width, int& height)
{
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    std::string w(text, static_cast<size_t>(x - text));
    // strtol would accept a leading plus, so both sides are tested for one first. For "640x", x[1]
    // is the terminating zero and ParseInt refuses the empty height.
    return !w.empty() && w[0] != '+' && x[1] != '+' && ParseInt(w.c_str(), 1, 16384, width) &&
           ParseInt(x + 1, 1, 16384, height);
}

// X's geometry: "WxH", "+X+Y", "-X-Y" or "WxH+X+Y"; a minus puts the window
// that far from the right or bottom edge.
bool ParseGeometry(const char* text, SOptions& options)
{
    std::string g(text);
    // "800x600-10+20" has its first sign at 7 and its second at 10, which gives the size
    // "800x600", x "10" and y "20": 10 from the right edge and 20 from the top.
    size_t sign = g.find_first_of("+-");
    std::string size = g.substr(0, sign);
    if (!size.empty() && !ParseSize(size.c_str(), options.m_nWidth, options.m_nHeight))
        return false;
    // Without a sign, substr above took the whole text as the size, so only an empty argument is
    // still to be refused.
    if (sign == std::string::npos)
        return !size.empty();
    size_t second = g.find_first_of("+-", sign + 1);
    // A lone offset such as "+10" is refused: x and y come together or not at all.
    if (second == std::string::npos)
        return false;
    std::string x = g.substr(sign + 1, second - sign - 1), y = g.substr(second + 1);
    // In "+10+-5" y is "-5", and in "+10++5" it is "+5", which strtol would read as 5. A sign may
    // only choose the edge, so a second one is refused.
    if (x.empty() || y.empty() || x[0] == '+' || x[0] == '-' || y[0] == '+' || y[0] == '-')
        return false;
    if (!ParseInt(x.c_str(), 0, 65535, options.m_nX) || !ParseInt(y.c_str(), 0, 65535, options.m_nY))
        return false;
    // Set only after both offsets parsed. The signs are kept apart from the numbers, so "-0" still
    // means flush with the right or bottom edge, which a signed number could not express.
    options.m_bXFromRight = g[sign] == '-';
    options.m_bYFromBottom = g[second] == '-';
    options.m_bPositionGiven = true;
    return true;
}

// The kind decides which fields of SOptionEntry ApplyOption reads; the rest keep their defaults.
enum EOptionKind
{
    kKindHelp,      // ends the parse: --help
    kKindVersion,   // ends the parse: --version
    kKindNothing,   // accepted, changes nothing
    kKindMode,      // selects m_nMode; with m_pText also stores a non-empty path
    kKindSwitch,    // sets the bool m_pBool
    kKindChoice,    // sets the int m_pInt to m_nMin (--preview, --no-preview)
    kKindText,      // stores the argument in m_pText; m_pEmpty, if set, refuses ""
    kKindInteger,   // an integer in [m_nMin, m_nMax] into m_pInt
    kKindReal,      // a real in [m_dMin, m_dMax] (above m_dMin when m_bAboveMin) into m_pReal
    kKindCustom,    // m_pParse reads the argument into the record
};

// One option of the command line. Bad values read "bad <m_pWhat> '<arg>'
// (<m_pExpected>)".
struct SOptionEntry
{
    const char* m_pName;
    EOptionKind m_nKind;
    // Must be true for the kinds that read their argument, since getopt leaves optarg null for an
    // option declared without one.
    bool m_bArgument;
    EHostMode m_nMode = kModeWindow;
    // Pointers to members name a field without an object, so the table can be constant while the
    // record comes with the parse.
    bool SOptions::*m_pBool = nullptr;
    int SOptions::*m_pInt = nullptr;
    double SOptions::*m_pReal = nullptr;
    std::string SOptions::*m_pText = nullptr;
    long m_nMin = 0;
    long m_nMax = 0;
    double m_dMin = 0;
    double m_dMax = 0;
    // Makes the lower limit exclusive: --frame-rate has the minimum 0.0 but refuses 0 itself.
    bool m_bAboveMin = false;
    // This and m_pExpected are joined into a std::string, so they may be null only where the
    // option cannot fail or its parser sets state.m_Error on failure, as ParseWindowIdOption does.
    const char* m_pWhat = nullptr;
    const char* m_pExpected = nullptr;
    const char* m_pEmpty = nullptr;  // the message for an empty argument
    bool (*m_pParse)(const char* arg, SParseState& state) = nullptr;
};

// The start of the other builders, which add only what their kind reads.
SOptionEntry Plain(const char* name, EOptionKind kind, bool argument = false)
{
    SOptionEntry entry{};
    entry.m_pName = name;
    entry.m_nKind = kind;
    entry.m_bArgument = argument;
    return entry;
}

SOptionEntry Mode(const char* name, EHostMode mode)
{
    SOptionEntry entry = Plain(name, kKindMode);
    entry.m_nMode = mode;
    return entry;
}

// Both path modes store into m_RenderPath. They can share it because ResolveModes refuses two
// modes in one run.
SOptionEntry PathMode(const char* name, EHostMode mode, const char* empty)
{
    SOptionEntry entry = Plain(name, kKindMode, true);
    entry.m_nMode = mode;
    entry.m_pText = &SOptions::m_RenderPath;
    entry.m_pEmpty = empty;
    return entry;
}

SOptionEntry Switch(const char* name, bool SOptions::*field)
{
    SOptionEntry entry = Plain(name, kKindSwitch);
    entry.m_pBool = field;
    return entry;
}

// The value travels in m_nMin. Names that share a field override one another in order: --preview
// --no-preview leaves 0.
SOptionEntry Choice(const char* name, int SOptions::*field, int value)
{
    SOptionEntry entry = Plain(name, kKindChoice);
    entry.m_pInt = field;
    entry.m_nMin = value;
    return entry;
}

// With empty left null, an empty argument is accepted and stored.
SOptionEntry Text(const char* name, std::string SOptions::*field, const char* empty = nullptr)
{
    SOptionEntry entry = Plain(name, kKindText, true);
    entry.m_pText = field;
    entry.m_pEmpty = empty;
    return entry;
}

// Both limits are inclusive and must lie within an int, as ParseInt narrows its result.
SOptionEntry Integer(const char* name, int SOptions::*field, long min, long max, const char* what,
                    const char* expected)
{
    SOptionEntry entry = Plain(name, kKindInteger, true);
    entry.m_pInt = field;
    entry.m_nMin = min;
    entry.m_nMax = max;
    entry.m_pWhat = what;
    entry.m_pExpected = expected;
    return entry;
}

SOptionEntry Real(const char* name, double SOptions::*field, double min, double max, bool aboveMin,
                 const char* what, const char* expected)
{
    SOptionEntry entry = Plain(name, kKindReal, true);
    entry.m_pReal = field;
    entry.m_dMin = min;
    entry.m_dMax = max;
    entry.m_bAboveMin = aboveMin;
    entry.m_pWhat = what;
    entry.m_pExpected = expected;
    return entry;
}

// what and expected may be left out only when parse writes state.m_Error each time it returns
// false.
SOptionEntry Custom(const char* name, bool (*parse)(const char*, SParseState&), const char* what = nullptr,
                   const char* expected = nullptr)
{
    SOptionEntry entry = Plain(name, kKindCustom, true);
    entry.m_pParse = parse;
    entry.m_pWhat = what;
    entry.m_pExpected = expected;
    return entry;
}

bool ParseWindowIdOption(const char* arg, SParseState& state)
{
    // Counted as a mode of its own, so that ResolveModes can let it win over -root and refuse it
    // beside the others.
    state.m_bModes[kModeWindowId] = true;
    state.m_Options.m_nWindowId = ParseWindowId(arg);
    if (state.m_Options.m_nWindowId)
        return true;
    unsigned long number = 1;
    // An id of 0 counts as failure. The second parse only picks the message: text that reads as a
    // number is told that it names no window, other text that it is malformed.
    state.m_Error = ParseWindowNumber(arg, number)
                        ? std::string("window id '") + arg + "' is no window (X window ids are above 0)"
                        : std::string("bad window id '") + arg + "' (expected 0x… or a decimal number)";
    return false;
}

// Writes the same two fields as the size part of -geometry, so the later of the two options wins.
bool ParseSizeOption(const char* arg, SParseState& state)
{
    return ParseSize(arg, state.m_Options.m_nWidth, state.m_Options.m_nHeight);
}

bool ParseGeometryOption(const char* arg, SParseState& state)
{
    return ParseGeometry(arg, state.m_Options);
}

bool ParseFramesOption(const char* arg, SParseState& state)
{
    // CheckTogether needs this flag because m_nFrames alone cannot show whether --frames was
    // given: the argument may equal the default.
    state.m_bFramesGiven = true;
    return ParseInt(arg, 1, 1000000, state.m_Options.m_nFrames);
}

bool ParseSecondsOption(const char* arg, SParseState& state)
{
    state.m_bSecondsGiven = true;
    // ParseDouble's range includes its ends, so 0 has to be refused separately.
    return ParseDouble(arg, 0.0, 86400.0, state.m_dSeconds) && state.m_dSeconds > 0;
}

// An entry's index is also its getopt code: entry i is announced as kCodeFixed + i, and
// ParseOptions returns to it with c - kCodeFixed. Rows can therefore move freely. -visual changes
// nothing but is declared with an argument, as its value would otherwise be left over as an
// unexpected one.
const SOptionEntry kOptions[] = {
    Plain("help", kKindHelp),
    Plain("version", kKindVersion),
    Mode("window", kModeWindow),
    Mode("fullscreen", kModeFullscreen),
    Mode("root", kModeRoot),
    Mode("configure", kModeConfigure),
    Mode("register", kModeRegister),
    Mode("daemon", kModeDaemon),
    PathMode("render", kModeRender, "--render needs a file or folder name"),
    PathMode("model-sheet", kModeModelSheet, "--model-sheet needs a file name"),
    Custom("window-id", ParseWindowIdOption),
    Choice("preview", &SOptions::m_nPreview, 1),
    Choice("no-preview", &SOptions::m_nPreview, 0),
    Text("display", &SOptions::m_Display),
    Switch("wayland", &SOptions::m_bWayland),
    Text("sound-output", &SOptions::m_SoundOutput, "--sound-output needs an output name"),
    Custom("size", ParseSizeOption, "size", "expected WIDTHxHEIGHT, each 1 to 16384"),
    Custom("frames", ParseFramesOption, "frame count", "expected 1 to 1000000"),
    Custom("seconds", ParseSecondsOption, "duration", "expected seconds above 0"),
    Real("frame-rate", &SOptions::m_dFrameRate, 0.0, 1000.0, true, "frame rate", "expected above 0, at most 1000"),
    Real("start-time", &SOptions::m_dStartTime, 0.0, 1e9, false, "start time", "expected 0 to 1e9 seconds"),
    Text("pack", &SOptions::m_PackPath),
    Integer("delay", &SOptions::m_nDelay, 0, 10000000, "delay", "expected 0 to 10000000 microseconds"),
    Switch("fps", &SOptions::m_bShowFps),
    Custom("geometry", ParseGeometryOption, "geometry", "expected WxH+X+Y, WxH or +X+Y"),
    Plain("install", kKindNothing),
    Plain("noinstall", kKindNothing),
    Plain("mono", kKindNothing),
    Plain("visual", kKindNothing, true),
};
// Must not exceed 1000, or the codes of the last entries would run into kCodeSettingOn.
const int kOptionCount = static_cast<int>(sizeof(kOptions) / sizeof(kOptions[0]));

// getopt's codes: the fixed options by index, the settings after them.
const int kCodeFixed = 1000;
// The bases lie 1000 apart, which limits the settings table to 1000 rows as well: 2003 turns
// setting 3 on and 3003 turns it off. They also lie above the character codes, so none can be
// mistaken for 'h', ':' or '?'.
const int kCodeSettingOn = 2000;   // + index in the settings table
const int kCodeSettingOff = 3000;  // + index in the settings table

// Joins the fixed options and the settings into one table for getopt. Names are stored as
// pointers, not copies, so the strings in both source tables must outlive the parse.
std::vector<option> GetoptTable()
{
    std::vector<option> table;
    for (int i = 0; i < kOptionCount; ++i)
        table.push_back({kOptions[i].m_pName, kOptions[i].m_bArgument ? required_argument : no_argument, nullptr,
                         kCodeFixed + i});
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        // Only a flag goes without an argument; the number and duration kinds require one. The
        // negative form below takes none for either.
        table.push_back({s.m_pOption, s.m_nKind == kSettingFlag ? no_argument : required_argument, nullptr,
                         kCodeSettingOn + static_cast<int>(i)});
        if (s.m_pNegOption)
            table.push_back({s.m_pNegOption, no_argument, nullptr, kCodeSettingOff + static_cast<int>(i)});
    }
    // getopt finds the end of the table by an entry of zeros and would read past the vector
    // without it.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// Applies one fixed option; false with the message in state.m_Error.
bool ApplyOption(const SOptionEntry& entry, const char* arg, SParseState& state)
{
    SOptions& options = state.m_Options;
    bool ok = true;
    switch (entry.m_nKind)
    {
    case kKindHelp:
    case kKindVersion:
    case kKindNothing:
        break;
    case kKindMode:
        // Only noted here. ResolveModes sets m_nMode after the last option, when it can see
        // whether two modes were given.
        state.m_bModes[entry.m_nMode] = true;
        // Set only for the modes built by PathMode; for the others arg is null and must not be
        // assigned to a string.
        if (entry.m_pText)
            options.*entry.m_pText = arg;
        break;
    case kKindSwitch:
        options.*entry.m_pBool = true;
        break;
    case kKindChoice:
        options.*entry.m_pInt = static_cast<int>(entry.m_nMin);
        break;
    case kKindText:
        options.*entry.m_pText = arg;
        break;
    case kKindInteger:
        ok = ParseInt(arg, entry.m_nMin, entry.m_nMax, options.*entry.m_pInt);
        break;
    case kKindReal:
        // ParseDouble has already stored the value when the lower limit is tested, so a refused 0
        // stays in the record, but the parse ends there with an error.
        ok = ParseDouble(arg, entry.m_dMin, entry.m_dMax, options.*entry.m_pReal) &&
             !(entry.m_bAboveMin && options.*entry.m_pReal <= entry.m_dMin);
        break;
    case kKindCustom:
        ok = entry.m_pParse(arg, state);
        break;
    }
    // The order matters: arg is null for a switch or a plain mode, and m_pEmpty is set only by
    // PathMode and Text, whose options always carry an argument. For these the empty text has
    // already been stored, and false ends the parse.
    if (ok && entry.m_pEmpty && !*arg)
    {
        state.m_Error = entry.m_pEmpty;
        return false;
    }
    // A parser's own message is kept. Otherwise "--delay -1" gives: bad delay '-1' (expected 0 to
    // 10000000 microseconds).
    if (!ok && state.m_Error.empty())
        state.m_Error = std::string("bad ") + entry.m_pWhat + " '" + arg + "' (" + entry.m_pExpected + ")";
    return ok;
}

// Applies a setting's option: --name [N] (on) or --no-name (off).
bool ApplySetting(size_t index, bool on, const char* arg, SParseState& state)
{
    const SSetting& s = g_Settings[index];
    // This is the final value for a flag, and for the negative form of whichever kind, which
    // stores 0. The range checks below replace it only for --name with an argument.
    int value = on ? 1 : 0;
    // on is tested first because the negative form has no argument, and arg is then null.
    if (on && s.m_nKind == kSettingMinutes && !ParseIdleDuration(arg, value))
    {
        state.m_Error = std::string("bad ") + s.m_pOption + " '" + arg + "' (expected 90s, 5m or minutes, " +
                        std::to_string(kIdleSecondsMin) + " s to " + std::to_string(kIdleSecondsMax / 60) +
                        " minutes)";
        return false;
    }
    if (on && s.m_nKind == kSettingInteger && !ParseInt(arg, s.m_nMin, s.m_nMax, value))
    {
        state.m_Error = std::string("bad ") + s.m_pOption + " '" + arg + "' (expected " + std::to_string(s.m_nMin) +
                        " to " + std::to_string(s.m_nMax) + ")";
        return false;
    }
    // Both forms of an option write under the same index. The value goes in as an override, which
    // is how CheckTogether can tell a setting given on the command line from one left alone.
    state.m_Options.m_Overrides.Set(index, value);
    return true;
}

// The modes given on the command line; -root and -window-id together are
// the settings dialog's preview (the window wins).
bool ResolveModes(SParseState& state)
{
    // Counts distinct modes, so a repeated -root counts once, and with none given m_nMode keeps
    // the record's default. -root with -window-id skips the root and leaves one mode,
    // kModeWindowId; adding --daemon makes two and fails.
    int count = 0;
    for (int m = 0; m <= kModeDaemon; ++m)
        if (state.m_bModes[m] && !(m == kModeRoot && state.m_bModes[kModeWindowId]))
        {
            state.m_Options.m_nMode = static_cast<EHostMode>(m);
            ++count;
        }
    if (count > 1)
    {
        state.m_Error = "-window, --fullscreen, -root (or -window-id), --render, --model-sheet, --configure, "
                        "--register and --daemon exclude each other";
        return false;
    }
    return true;
}

// What holds between options once all are read.
bool CheckTogether(SParseState& state)
{
    SOptions& options = state.m_Options;
    // Comes first because the tests below read m_nMode, which is not settled before this call.
    if (!ResolveModes(state))
        return false;
    if (options.m_bWayland && (options.m_nMode == kModeRoot || options.m_nMode == kModeWindowId))
    {
        state.m_Error = "--wayland and -root (or -window-id) exclude each other: those draw on X11";
        return false;
    }
    if (state.m_bFramesGiven && state.m_bSecondsGiven)
    {
        state.m_Error = "--frames and --seconds exclude each other";
        return false;
    }
    if (state.m_bSecondsGiven)
    {
        // A part of a frame counts as a whole one: 0.05 s at 30 per second is 1.5, so 2 frames.
        // Taking off 1e-9 keeps a product that rounding left a hair above 90 from becoming 91.
        double frames = std::ceil(state.m_dSeconds * options.m_dFrameRate - 1e-9);
        // Holds --seconds to the limit of --frames. The accepted extremes, 86400 s at 1000 per
        // second, would ask for 86400000 frames.
        if (frames > 1000000)
        {
            state.m_Error = "--seconds gives more than 1000000 frames";
            return false;
        }
        // A tiny duration such as 1e-12 s falls below the 1e-9 taken off and rounds to 0, so it is
        // raised to one frame. This replaces the default count.
        options.m_nFrames = frames < 1 ? 1 : static_cast<int>(frames);
    }
    // Offscreen renders are silent unless sound is asked for.
    if (options.m_nMode == kModeRender)
        for (size_t i = 0; i < g_nSettings; ++i)
            if (g_Settings[i].m_pField == &SCONFIG::m_nEnableSounds && !options.m_Overrides.IsSet(i))
                options.m_Overrides.Set(i, 0);
    return true;
}
}  // namespace

// Applies options in command-line order and stops at the first bad one, then checks the
// combination. On kParseError, error holds the message, and options may already hold the values
// read before it.
EParseResult ParseOptions(int argc, char* argv[], SOptions& options, std::string& error)
{
    const std::vector<option> table = GetoptTable();
    SParseState state(options);
    optind = 0;  // a full reset, so that parsing can run more than once
    // Stops getopt from printing its own messages; the caller gets them through error instead.
    opterr = 0;
    for (;;)
    {
        // The '+' stops at the first argument that is no option instead of moving it to the end,
        // so the check after the loop can name it. The ':' makes a missing value return ':' rather
        // than '?', which selects the message below. The long_only form is what accepts -root as
        // well as --root.
        int c = getopt_long_only(argc, argv, "+:h", table.data(), nullptr);
        if (c == -1)
            break;
        if (c == 'h')
            return kParseHelp;
        if (c == ':' || c == '?')
        {
            // getopt has already stepped past the option it stopped at, so that option stands one
            // before optind.
            error = std::string(c == ':' ? "option '" : "unknown option '") + argv[optind - 1] +
                    (c == ':' ? "' needs a value" : "'");
            return kParseError;
        }
        bool ok = true;
        // Tested from the highest base down, because the comparisons give only the lower end of
        // each range.
        if (c >= kCodeSettingOff)
            ok = ApplySetting(static_cast<size_t>(c - kCodeSettingOff), false, optarg, state);
        else if (c >= kCodeSettingOn)
            ok = ApplySetting(static_cast<size_t>(c - kCodeSettingOn), true, optarg, state);
        else
        {
            const SOptionEntry& entry = kOptions[c - kCodeFixed];
            // Help ends the parse at once: options before it have been applied, later ones are not
            // read, and CheckTogether does not run. So --pack counts for the places listed in the
            // help only when it stands before --help.
            if (entry.m_nKind == kKindHelp)
                return kParseHelp;
            if (entry.m_nKind == kKindVersion)
                return kParseVersion;
            ok = ApplyOption(entry, optarg, state);
        }
        if (!ok)
        {
            error = state.m_Error;
            return kParseError;
        }
    }
    // Nothing takes a bare argument, so whatever is left over is an error, also after "--".
    if (optind < argc)
    {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return kParseError;
    }
    if (!CheckTogether(state))
    {
        error = state.m_Error;
        return kParseError;
    }
    return kParseRun;
}

std::string UsageText(const std::vector<std::string>& packPaths)
{
    // The fixed options are written out by hand, so a new row in kOptions needs its own line here.
    // The settings' lines are built from g_Settings below and follow that table by themselves.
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
        "  --daemon            watch the session: after --idle-after without input run\n"
        "                      the saver full screen, end it at the first input or\n"
        "                      when the screen locks (GNOME, KDE, sway and other\n"
        "                      wlroots compositors, X11)\n"
        "\n"
        "Settings (they override the stored preferences for this run):\n";
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        // The placeholder follows the same kinds that GetoptTable gives a required argument; a
        // flag gets none.
        const char* value = s.m_nKind == kSettingInteger ? " N" : s.m_nKind == kSettingMinutes ? " DURATION" : "";
        std::string left = std::string("  --") + s.m_pOption + value;
        if (s.m_pNegOption)
            left += std::string(", --") + s.m_pNegOption;
        // A long option stands on a line of its own, its help below.
        if (left.size() >= 22)
            left += "\n";
        // Help starts at column 22, as in the text above. A left part of 15 characters gets 7
        // spaces; one of 30 has had a newline added, making 31, and grows to 53, which puts 22
        // spaces on the new line.
        left.resize(left.size() < 22 ? 22 : left.back() == '\n' ? left.size() + 22 : left.size() + 1, ' ');
        // Further lines of the help line up under its first.
        std::string help = s.m_pHelp;
        // The inserted spaces hold no newline, so going on from at + 1 finds the next original one
        // and the loop ends.
        for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, 22, ' ');
        text += left + help + "\n";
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
    // Listed in the order given; an empty list leaves the heading with nothing below it.
    for (const std::string& path : packPaths)
        text += "  " + path + "\n";
    return text;
}
