// The kestrune program on the Wayland compositors people run besides sway,
// each headless, private and unprivileged: full screen on every output it
// makes, the window (within the compositor's bounds where it gives them),
// and the failure lines, EGL refused and the compositor gone. Where a
// screenshot tool works headless, the canyon must be on it.
// KESTRUNE_COMPOSITORS names the ones to run (default "mutter,weston", those
// of CI; `make test-compositors` runs gnome-shell, kwin, cage and phoc).
#include "support/ChildProcess.h"
#include "support/KestruneProgram.h"
#include "support/TextLines.h"
#include "wayland/CanyonShot.h"
#include "wayland/HeadlessCompositor.h"
#include "wayland/MutterKeyboard.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{
enum EScreenshot
{
    kNoScreenshot,
    kGrim,                 // wlroots' screencopy
};

struct SCompositor
{
    const char* m_Name;
    const char* m_Program;  // what must be installed
    std::vector<std::string> m_Command;
    std::vector<std::string> m_Env;
    bool m_bSessionBus;
    int m_nOutputs;
    bool m_bBounds;  // sends xdg_toplevel.configure_bounds: the first output's size
    int m_nWidth;    // the first output, surface coordinates
    int m_nHeight;
    EScreenshot m_nScreenshot;
    bool m_bRemoteDesktop;  // keys through mutter's RemoteDesktop API (its session bus in @DIR@/session-bus)
};

// gnome-shell wants a system bus (for logind) as well as the session's: a
// second private bus stands in. The session bus's address is kept for the
// tools that close the overview.
const char* const kMutter = "echo \"$DBUS_SESSION_BUS_ADDRESS\" > @DIR@/session-bus && exec mutter --headless "
                            "--wayland --no-x11 --virtual-monitor 640x480 --virtual-monitor 320x240";
const char* const kGnomeShell =
    "echo \"$DBUS_SESSION_BUS_ADDRESS\" > @DIR@/session-bus && "
    "dbus-daemon --session --fork --address=unix:path=$XDG_RUNTIME_DIR/system-bus --print-pid=3 "
    "3>@DIR@/bus.pid && "
    "DBUS_SYSTEM_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/system-bus exec gnome-shell --headless --wayland "
    "--no-x11 --virtual-monitor 640x480";
// The installed kwin_wayland carries a file capability that a sandbox may
// refuse; a plain copy runs anywhere.
const char* const kKWin =
    "cp /usr/bin/kwin_wayland @DIR@/kwin_wayland && exec @DIR@/kwin_wayland --virtual --width 640 --height 480 "
    "--output-count 2 --no-lockscreen --socket wayland-1";
const std::vector<std::string> kWlroots = {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_HEADLESS_OUTPUTS=1"};

const SCompositor kCompositors[] = {
    {"mutter", "mutter", {"sh", "-c", kMutter}, {}, true, 2, true, 640, 480, kNoScreenshot, true},
    // The pixman renderer, which shows 10-bit buffers as transparent.
    // (weston-screenshooter hangs on the headless backend more often than
    // not, so no screenshot here.)
    {"weston", "weston", {"weston", "--backend=headless-backend.so", "--width=320", "--height=240", "--socket=wayland-1"},
     {}, false, 1, false, 320, 240, kNoScreenshot, false},
    {"gnome-shell", "gnome-shell", {"sh", "-c", kGnomeShell}, {"XDG_SESSION_TYPE=wayland"}, true, 1, true, 640, 480,
     kNoScreenshot, true},
    {"kwin", "kwin_wayland", {"sh", "-c", kKWin}, {"KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"}, true, 2, true, 640, 480,
     kNoScreenshot, false},
    {"cage", "cage", {"cage", "--", "sleep", "600"}, kWlroots, false, 1, false, 1920, 1080, kGrim, false},
    {"phoc", "phoc", {"phoc", "-E", "sleep 600"}, kWlroots, false, 1, false, 1920, 1080, kGrim, false},
};

// Failures name the compositor, not its bytes.
void PrintTo(const SCompositor& c, std::ostream* os)
{
    *os << c.m_Name;
}

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool Wanted(const std::string& name)
{
    const char* list = std::getenv("KESTRUNE_COMPOSITORS");
    std::stringstream names(list && *list ? list : "mutter,weston");
    for (std::string item; std::getline(names, item, ',');)
        if (item == name)
            return true;
    return false;
}

const std::regex kPlaced("view (\\d+) placed: output (\\S+) scale (\\S+) surface (\\d+)x(\\d+) buffer (\\S+)");
const std::regex kStopped("view (\\d+) stopped after (\\d+) frames");

// A PPM (P6) image's pixels as 0xRRGGBB.
bool ReadPpm(const std::string& d, std::vector<uint32_t>& pixels, int& width, int& height)
{
    std::istringstream in(d);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255)
        return false;
    const size_t at = static_cast<size_t>(in.tellg()) + 1;
    if (d.size() < at + size_t(width) * height * 3)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
    pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i, p += 3)
        pixels[i] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return true;
}

class CompositorTest : public ::testing::TestWithParam<SCompositor>
{
protected:
    void SetUp() override
    {
        const SCompositor& c = GetParam();
        if (!Wanted(c.m_Name))
            GTEST_SKIP() << c.m_Name << " is not in KESTRUNE_COMPOSITORS";
        if (!OnPath(c.m_Program))
            GTEST_SKIP() << c.m_Program << " is not installed";
        const double begin = CChildProcess::Now();
        m_pCompositor.reset(new CHeadlessCompositor(c.m_Command, c.m_Env, c.m_bSessionBus));
        ASSERT_TRUE(m_pCompositor->Ok()) << m_pCompositor->Log();
        if (std::string(c.m_Name) == "gnome-shell")
            _CloseOverview();
        // The seat keeps a keyboard, as a desktop's does: a keyboard made
        // just before its key would reach only a saver that read the new
        // device in time.
        if (c.m_bRemoteDesktop)
        {
            m_pKeyboard.reset(new CMutterKeyboard(
                m_pCompositor->StartTool({"env", "DBUS_SESSION_BUS_ADDRESS=" + SessionBus(), MutterKey(), "--hold"})));
            ASSERT_TRUE(m_pKeyboard->Holding()) << m_pKeyboard->Errors();
        }
        std::printf("%s started in %.1f s\n", c.m_Name, CChildProcess::Now() - begin);
    }

    std::unique_ptr<CChildProcess> Run(const std::vector<std::string>& args, std::vector<std::string> extra = {})
    {
        std::vector<std::string> all = {KestruneProgram()};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("--no-sound");
        std::vector<std::string> env = m_pCompositor->ClientEnv();
        env.insert(env.end(), {"KESTRUNE_DEBUG_VIEWS=1", "XDG_CONFIG_HOME=" + m_pCompositor->Dir()});
        env.insert(env.end(), extra.begin(), extra.end());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, env));
    }

    // The screenshot of the first output, or false where there is no tool.
    bool Screenshot(std::vector<uint32_t>& pixels, int& width, int& height)
    {
        std::string output;
        switch (GetParam().m_nScreenshot)
        {
        case kNoScreenshot:
            return false;
        case kGrim:
            EXPECT_EQ(m_pCompositor->Tool({"grim", "-t", "ppm", m_pCompositor->Dir() + "/shot.ppm"}, &output), 0)
                << output;
            std::ifstream file(m_pCompositor->Dir() + "/shot.ppm");
            std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            return ReadPpm(data, pixels, width, height);
        }
        return false;
    }

    void ExpectCanyon()
    {
        if (GetParam().m_nScreenshot != kNoScreenshot)
            ExpectCanyonShot([this](std::vector<uint32_t>& pixels, int& w, int& h) { return Screenshot(pixels, w, h); },
                             "the screenshot");
    }

    std::string SessionBus() const
    {
        std::ifstream file(m_pCompositor->Dir() + "/session-bus");
        std::string bus;
        std::getline(file, bus);
        return bus;
    }
    static std::string MutterKey()
    {
        const std::string program = KestruneProgram();
        return program.substr(0, program.rfind('/') + 1) + "mutter-key";
    }

    std::unique_ptr<CHeadlessCompositor> m_pCompositor;
    std::unique_ptr<CMutterKeyboard> m_pKeyboard;  // where keys go through RemoteDesktop

private:
    // gnome-shell opens the overview at the end of its start animation,
    // which would cover the saver: the test waits for it, closes it, and
    // sees it closed (closed during the animation, it opens again).
    void _CloseOverview()
    {
        bool seen = false, closed = false;
        std::string state;
        const double end = CChildProcess::Now() + 20;
        for (int i = 0; i < 40 && !closed && CChildProcess::Now() < end; ++i)
        {
            state = _Overview({"org.freedesktop.DBus.Properties.Get", "org.gnome.Shell", "OverviewActive"});
            if (state.find("true") != std::string::npos)
            {
                seen = true;
                _Overview({"org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive", "<false>"});
            }
            else if (state.find("false") != std::string::npos)
                closed = seen || i >= 20;
            if (!closed)
                usleep(250000);
        }
        EXPECT_TRUE(closed) << "the overview stays: " << state;
    }
    std::string _Overview(const std::vector<std::string>& method)
    {
        std::vector<std::string> call = {"env", "DBUS_SESSION_BUS_ADDRESS=" + SessionBus(), "gdbus", "call", "--session",
                                         "--timeout", "5", "--dest", "org.gnome.Shell", "--object-path",
                                         "/org/gnome/Shell", "--method"};
        call.insert(call.end(), method.begin(), method.end());
        std::string output;
        m_pCompositor->Tool(call, &output);
        return output;
    }
};

// Every started view drew frames (the compositor asked for them) and
// stopped.
void ExpectDrawn(const std::string& err, size_t views)
{
    auto stopped = Lines(err, kStopped);
    ASSERT_EQ(stopped.size(), views) << err;
    for (const auto& s : stopped)
        EXPECT_GT(std::stoi(s[2]), 10) << err;
}
}  // namespace

TEST_P(CompositorTest, FullscreenTheWindowAndTheFailureLines)
{
    const SCompositor& c = GetParam();
    {
        SCOPED_TRACE("full screen");
        auto saver = Run({"--fullscreen"});
        ASSERT_TRUE(saver->WaitForStderr("view " + std::to_string(c.m_nOutputs - 1) + " placed", 30))
            << saver->Stderr();
        usleep(1500000);
        ExpectCanyon();
        // A key ends it where the test can type; SIGTERM elsewhere.
        if (c.m_bRemoteDesktop)
        {
            EXPECT_TRUE(m_pKeyboard->Type()) << m_pKeyboard->Errors();
        }
        else
            saver->Signal(SIGTERM);
        EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
        EXPECT_EQ(Lines(saver->Stderr(), kPlaced).size(), size_t(c.m_nOutputs)) << saver->Stderr();
        ExpectDrawn(saver->Stderr(), size_t(c.m_nOutputs));
    }
    {
        SCOPED_TRACE("window");
        auto saver = Run({"--size", "1280x720"});
        ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr();
        usleep(1500000);
        saver->Signal(SIGTERM);
        EXPECT_EQ(saver->Wait(10), 0) << saver->Stderr();
        auto placed = Lines(saver->Stderr(), kPlaced);
        ASSERT_EQ(placed.size(), 1u);
        if (c.m_bBounds)
        {
            EXPECT_LE(std::stoi(placed[0][4]), c.m_nWidth) << saver->Stderr();
            EXPECT_LE(std::stoi(placed[0][5]), c.m_nHeight) << saver->Stderr();
        }
        ExpectDrawn(saver->Stderr(), 1);
    }
    {
        SCOPED_TRACE("EGL refused");
        auto saver = Run({"--fullscreen"}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/vendor.json"});
        EXPECT_EQ(saver->Wait(20), 1);
        EXPECT_EQ(Count(saver->Stderr(), "kestrune: no OpenGL on the Wayland display: egl"), 1) << saver->Stderr();
    }
    {
        SCOPED_TRACE("compositor gone");
        auto saver = Run({"--size", "320x240"});
        ASSERT_TRUE(saver->WaitForStderr("view 0 placed", 30)) << saver->Stderr();
        m_pCompositor->Kill();
        EXPECT_EQ(saver->Wait(10), 1) << saver->Stderr();
        EXPECT_EQ(Count(saver->Stderr(), "kestrune: the Wayland compositor closed the connection\n"), 1)
            << saver->Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(Headless, CompositorTest, ::testing::ValuesIn(kCompositors),
                         [](const ::testing::TestParamInfo<SCompositor>& info) {
                             std::string name = info.param.m_Name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });
