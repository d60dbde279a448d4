// The Wayland host engine: with the registry's globals (WaylandRegistry.cpp)
// it follows the outputs as they come and go, makes one surface and view per
// output (full screen) or one window, starts the views, draws each one when the
// compositor asks for its next frame (wl_surface.frame) and its interval has
// passed, and stops them on input, on closing, or on SIGTERM, SIGINT or
// SIGHUP. A surface the compositor does not show gets no frame callbacks and
// so costs no drawing at all. On battery the interval lengthens.
//
// Started on a locker's socket with SWAYLOCK_PLUGIN_OUTPUT_NAME (one process
// per output), it draws a background on that output only and leaves input to
// the locker.
#include "platform/wayland/WaylandHost.h"

#include "platform/common/BatteryPolicy.h"
#include "platform/wayland/WaylandBackend.h"
#include "platform/common/HeapTrim.h"
#include "platform/common/HostViews.h"
#include "platform/common/Ticker.h"
#include "platform/wayland/WaylandRegistry.h"
#include "platform/wayland/WaylandSurface.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Pointer motion ends full screen only this long after the views start.
const double kMotionGrace = 1.0;
// With KESTRUNE_DEBUG_VIEWS=1, a frame callback that took longer is told.
const double kReportedPause = 0.5;

// The connection stays open until the process ends, as the X11 one does:
// EGL's display, which is never terminated, refers to it.
wl_display* g_pDisplay = nullptr;

struct SWaylandView
{
    std::unique_ptr<CWaylandSurface> m_pSurface;
    KestruneScreenSaverView* m_pView = nullptr;
    int m_nIndex = 0;
    bool m_bMain = false;
    long m_nFrames = 0;
    double m_dNext = 0;   // the next frame's deadline
    double m_dAsked = 0;  // when the pending frame callback was asked for; 0 once seen
};

class CWaylandHost
{
public:
    CWaylandHost(wl_display* display, const SOptions& options);
    ~CWaylandHost();

    // A message on stderr and false when the compositor lacks what the mode
    // needs or EGL cannot draw there.
    bool Setup();
    // The exit status.
    int Run();

private:
    // Outputs the views are made for.
    bool _Wanted(const SWaylandOutput& output) const;
    const SWaylandOutput* _MainOutput() const;
    bool _IsMain(const SWaylandOutput& output) const;
    SRect _Frame(const SWaylandView& view) const;

    // Follows the outputs, makes, starts, resizes and drops views; looks at
    // the input. False when a view cannot be made.
    bool _Update();
    bool _StartView(SWaylandView& view);
    void _DropView(size_t index);
    void _DrawDue();
    double _Interval(const SWaylandView& view, double now);
    // Seconds until the next frame is due, -1 when no view waits for time.
    double _Timeout() const;
    // Reads and dispatches the compositor's events, waiting at most timeout
    // seconds (forever when negative); false when the connection is lost.
    bool _Dispatch(double timeout);
    void _LookAtInput();
    void _Report(const SWaylandView& view, const char* what) const;

    wl_display* m_pDisplay;
    const SOptions& m_Options;
    std::unique_ptr<CWaylandRegistry> m_pRegistry;
    std::vector<std::unique_ptr<SWaylandView>> m_Views;
    bool m_bFullscreen;
    bool m_bLocker;              // on a locker's socket: one output, no input
    std::string m_LockerOutput;  // SWAYLOCK_PLUGIN_OUTPUT_NAME
    // The output whose view plays sound: by name, or, from a compositor
    // that gives outputs no names, the first one.
    bool m_bMainChosen = false;
    std::string m_MainName;
    const SWaylandOutput* m_pMainOutput = nullptr;
    int m_nNextIndex = 0;
    bool m_bLooping = false;
    sigset_t m_LoopMask;  // the signal mask outside the loop's blocked stretches
    bool m_bQuit = false;
    bool m_bFailed = false;
    CBatteryPolicy m_Battery;
    CHeapTrim m_HeapTrim;
};

CWaylandHost::CWaylandHost(wl_display* display, const SOptions& options)
    : m_pDisplay(display), m_Options(options), m_bFullscreen(options.m_nMode == kModeFullscreen)
{
    const char* locker = std::getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME");
    m_bLocker = locker && *locker;
    if (m_bLocker)
    {
        m_LockerOutput = locker;
        m_bFullscreen = true;
    }
    // KESTRUNE_WAYLAND_NO_LAYER_SHELL=1: full screen as on a compositor
    // without the layer shell (the tests' way to reach that path on one that has it).
    const char* noLayerShell = std::getenv("KESTRUNE_WAYLAND_NO_LAYER_SHELL");
    m_pRegistry.reset(new CWaylandRegistry(display, m_bFullscreen && !m_bLocker,
                                           noLayerShell && std::strcmp(noLayerShell, "1") == 0));
    sigemptyset(&m_LoopMask);
}

CWaylandHost::~CWaylandHost()
{
    while (!m_Views.empty())
        _DropView(m_Views.size() - 1);
}

bool CWaylandHost::_Wanted(const SWaylandOutput& output) const
{
    if (!m_bLocker)
        return true;
    // The locker's output by name; should its socket offer a single output
    // under another name, that one.
    size_t present = 0;
    bool named = false;
    for (const auto& o : m_pRegistry->Outputs())
        if (!o->m_bGone)
        {
            ++present;
            named |= o->m_Name == m_LockerOutput;
        }
    return named ? output.m_Name == m_LockerOutput : present == 1;
}

const SWaylandOutput* CWaylandHost::_MainOutput() const
{
    for (const auto& o : m_pRegistry->Outputs())
        if (!o->m_bGone && _IsMain(*o))
            return o.get();
    return nullptr;
}

bool CWaylandHost::_IsMain(const SWaylandOutput& output) const
{
    if (!m_bMainChosen)
        return false;
    return m_pMainOutput ? &output == m_pMainOutput : output.m_Name == m_MainName;
}

// Wayland gives clients no shared coordinates; what the view's frame must
// say is whether it is the main display, whose frame starts at the origin.
// The others lie where the compositor places their outputs, relative to the
// main one, and never on the origin itself (a mirror of the main output).
SRect CWaylandHost::_Frame(const SWaylandView& view) const
{
    const double width = view.m_pSurface->BufferWidth(), height = view.m_pSurface->BufferHeight();
    if (view.m_bMain)
        return SRect{0, 0, width, height};
    const SWaylandOutput* output = view.m_pSurface->Output();
    const SWaylandOutput* main = _MainOutput();
    double x = output ? output->m_nX - (main ? main->m_nX : 0) : width;
    double y = output ? output->m_nY - (main ? main->m_nY : 0) : 0;
    if (x == 0 && y == 0)
        x = width;
    return SRect{x, y, width, height};
}

bool CWaylandHost::Setup()
{
    if (!m_pRegistry->Bind())
    {
        std::fputs("kestrune: the Wayland compositor ended the connection at once\n", stderr);
        return false;
    }
    const SWaylandGlobals& globals = m_pRegistry->Globals();
    if (!globals.m_pCompositor)
    {
        std::fputs("kestrune: the Wayland display offers no wl_compositor\n", stderr);
        return false;
    }
    if (m_bFullscreen ? !globals.m_pLayerShell && !globals.m_pWmBase : !globals.m_pWmBase)
    {
        std::fputs(m_bFullscreen ? "kestrune: the Wayland compositor offers neither zwlr_layer_shell_v1 nor "
                                   "xdg_wm_base: nothing to draw full screen on\n"
                                 : "kestrune: the Wayland compositor offers no xdg_wm_base: no windows\n",
                   stderr);
        return false;
    }
    if (m_bLocker && !globals.m_pLayerShell)
    {
        std::fputs("kestrune: the locker's Wayland socket offers no zwlr_layer_shell_v1\n", stderr);
        return false;
    }
    std::string problem;
    if (!WaylandEglReady(m_pDisplay, &problem))
    {
        std::fprintf(stderr, "kestrune: no OpenGL on the Wayland display: %s\n", problem.c_str());
        return false;
    }
    if (m_bLocker)
    {
        bool any = false;
        for (const auto& o : m_pRegistry->Outputs())
            any |= _Wanted(*o);
        if (!any)
        {
            std::fprintf(stderr, "kestrune: the locker's Wayland socket has no output named '%s'\n",
                         m_LockerOutput.c_str());
            return false;
        }
    }
    if (!m_bFullscreen)
    {
        std::unique_ptr<SWaylandView> view(new SWaylandView);
        view->m_pSurface.reset(
            new CWaylandSurface(globals, kRoleWindow, nullptr, m_Options.m_nWidth, m_Options.m_nHeight));
        // A window of its own is where the user asked to see and hear the saver.
        view->m_bMain = true;
        m_Views.push_back(std::move(view));
    }
    else if (!m_Options.m_SoundOutput.empty())
    {
        bool found = false;
        for (const auto& o : m_pRegistry->Outputs())
            found |= o->m_Name == m_Options.m_SoundOutput;
        if (!found)
            std::fprintf(stderr, "kestrune: no output is named '%s' yet; until one is, no view plays sound\n",
                         m_Options.m_SoundOutput.c_str());
    }
    // Full-screen surfaces for the outputs there are; then their configures.
    _Update();
    return wl_display_roundtrip(m_pDisplay) >= 0;
}

bool CWaylandHost::_StartView(SWaylandView& view)
{
    CWaylandSurface& surface = *view.m_pSurface;
    surface.TakeChange();
    const SViewTarget target = {&g_WaylandBackend, m_pDisplay, reinterpret_cast<unsigned long>(surface.Surface())};
    view.m_pView = MakeView(target, _Frame(view), m_Options);
    if (!view.m_pView)
        return false;
    view.m_nIndex = m_nNextIndex++;
    // A scene takes a while to load; a stop signal meanwhile ends the
    // process at once, as it does before the loop.
    if (m_bLooping)
    {
        SetStopsDeferred(false);
        sigprocmask(SIG_SETMASK, &m_LoopMask, nullptr);
    }
    surface.RequestFrame();
    view.m_pView->startAnimation();
    if (m_bLooping)
    {
        const sigset_t stops = StopSignalSet();
        sigprocmask(SIG_BLOCK, &stops, nullptr);
        SetStopsDeferred(true);
    }
    view.m_nFrames = 2;
    view.m_dAsked = MonotonicTime();
    view.m_dNext = view.m_dAsked + view.m_pView->animationTimeInterval();
    ReportStartedView(view.m_nIndex, 0, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(surface.Surface())),
                      *view.m_pView);
    _Report(view, "placed");
    return true;
}

void CWaylandHost::_Report(const SWaylandView& view, const char* what) const
{
    if (!DebugViews())
        return;
    const CWaylandSurface& s = *view.m_pSurface;
    const char* output = s.Output() && !s.Output()->m_Name.empty() ? s.Output()->m_Name.c_str() : "-";
    std::fprintf(stderr, "kestrune: view %d %s: output %s scale %g surface %dx%d buffer %dx%d\n", view.m_nIndex,
                 what, output, s.Scale(), s.Width(), s.Height(), s.BufferWidth(), s.BufferHeight());
}

void CWaylandHost::_DropView(size_t index)
{
    SWaylandView& view = *m_Views[index];
    // The keyboard leaves a surface that goes away.
    m_pRegistry->SetMotionGrace(MonotonicTime() + kMotionGrace);
    if (view.m_pView)
    {
        view.m_pView->stopAnimation();
        ReportStoppedView(view.m_nIndex, view.m_nFrames);
        delete view.m_pView;
    }
    m_Views.erase(m_Views.begin() + static_cast<long>(index));
}

bool CWaylandHost::_Update()
{
    // Outputs that went away take their views with them.
    const auto& outputs = m_pRegistry->Outputs();
    for (size_t i = outputs.size(); i-- > 0;)
    {
        SWaylandOutput* output = outputs[i].get();
        if (!output->m_bGone)
            continue;
        for (size_t v = m_Views.size(); v-- > 0;)
            if (m_Views[v]->m_pSurface->Output() == output)
                _DropView(v);
        for (auto& view : m_Views)
            view->m_pSurface->ForgetOutput(output);
        if (m_pMainOutput == output)
            m_pMainOutput = nullptr;
        m_pRegistry->ReleaseOutput(output);
    }
    // The sound output is chosen once: by --sound-output, else the first
    // output there is. It keeps the sound when it goes and comes back.
    if (!m_bMainChosen && !m_Options.m_SoundOutput.empty())
    {
        m_MainName = m_Options.m_SoundOutput;
        m_bMainChosen = true;
    }
    if (!m_bMainChosen && !outputs.empty() && outputs.front()->m_bDone)
    {
        m_MainName = outputs.front()->m_Name;
        if (m_MainName.empty())
            m_pMainOutput = outputs.front().get();
        m_bMainChosen = true;
    }
    // A surface for every output that has none (full screen).
    for (auto& output : outputs)
    {
        if (!m_bFullscreen || !output->m_bDone || output->m_bClosed || !_Wanted(*output))
            continue;
        bool covered = false;
        for (const auto& view : m_Views)
            covered |= view->m_pSurface->Output() == output.get();
        if (covered)
            continue;
        const ESurfaceRole role = !m_pRegistry->Globals().m_pLayerShell ? kRoleFullscreen
                                  : m_bLocker              ? kRoleBackground
                                                           : kRoleOverlay;
        std::unique_ptr<SWaylandView> view(new SWaylandView);
        view->m_pSurface.reset(new CWaylandSurface(m_pRegistry->Globals(), role, output.get(), 0, 0));
        view->m_bMain = _IsMain(*output);
        m_Views.push_back(std::move(view));
        // The new surface may draw the keyboard and the pointer to itself.
        m_pRegistry->SetMotionGrace(MonotonicTime() + kMotionGrace);
    }
    for (size_t i = m_Views.size(); i-- > 0;)
    {
        SWaylandView& view = *m_Views[i];
        if (view.m_pSurface->Closed())
        {
            // Not made again before the output changes: the compositor said no.
            if (SWaylandOutput* output = view.m_pSurface->Output())
                output->m_bClosed = true;
            _DropView(i);
        }
    }
    for (auto& view : m_Views)
    {
        if (!view->m_pSurface->Configured())
            continue;
        if (!view->m_pView)
        {
            if (StopRequested())
                return true;
            if (!_StartView(*view))
                return false;
            // No event was read while the scene loaded: the other views'
            // callbacks are not late for that.
            for (auto& other : m_Views)
                if (other->m_dAsked > 0)
                    other->m_dAsked = std::max(other->m_dAsked, view->m_dAsked);
        }
        else if (view->m_pSurface->TakeChange())
        {
            view->m_pView->setFrameSize(view->m_pSurface->BufferWidth(), view->m_pSurface->BufferHeight());
            _Report(*view, "resized");
        }
    }
    return true;
}

void CWaylandHost::_DrawDue()
{
    for (auto& pointer : m_Views)
    {
        SWaylandView& view = *pointer;
        if (!view.m_pView || view.m_pSurface->FramePending())
            continue;
        if (view.m_dAsked > 0)
        {
            const double waited = view.m_pSurface->FrameDoneTime() - view.m_dAsked;
            if (waited > kReportedPause && DebugViews())
                std::fprintf(stderr, "kestrune: view %d resumed after %.2f s without a frame callback, at %ld frames\n",
                             view.m_nIndex, waited, view.m_nFrames);
            view.m_dAsked = 0;
        }
        const double now = MonotonicTime(), interval = _Interval(view, now);
        // A deadline missed by more than one interval is dropped, not caught up.
        if (view.m_dNext < now - interval)
            view.m_dNext = now;
        if (now < view.m_dNext)
            continue;
        view.m_pSurface->RequestFrame();
        view.m_pView->animateOneFrame();
        ++view.m_nFrames;
        view.m_dAsked = MonotonicTime();
        view.m_dNext += interval;
    }
}

// The view's own interval, slowed down on battery.
double CWaylandHost::_Interval(const SWaylandView& view, double now)
{
    return m_Battery.Interval(view.m_pView->animationTimeInterval(), view.m_pView->Settings().m_nBatteryFrameRate,
                              now);
}

double CWaylandHost::_Timeout() const
{
    double timeout = -1;
    const double now = MonotonicTime();
    for (const auto& view : m_Views)
        if (view->m_pView && !view->m_pSurface->FramePending())
        {
            const double wait = std::max(0.0, view->m_dNext - now);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
    return timeout;
}

bool CWaylandHost::_Dispatch(double timeout)
{
    while (wl_display_prepare_read(m_pDisplay) != 0)
        if (wl_display_dispatch_pending(m_pDisplay) < 0)
            return false;
    short events = POLLIN;
    if (wl_display_flush(m_pDisplay) < 0)
    {
        if (errno != EAGAIN)
        {
            wl_display_cancel_read(m_pDisplay);
            return false;
        }
        events |= POLLOUT;
    }
    pollfd fd = {wl_display_get_fd(m_pDisplay), events, 0};
    timespec wait = {static_cast<time_t>(timeout), static_cast<long>((timeout - static_cast<long>(timeout)) * 1e9)};
    // The stop signals, blocked elsewhere in the loop, can arrive only here:
    // none is lost between looking at the flag and sleeping.
    const int ready = ppoll(&fd, 1, timeout < 0 ? nullptr : &wait, &m_LoopMask);
    if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)))
    {
        if (wl_display_read_events(m_pDisplay) < 0)
            return false;
    }
    else
        wl_display_cancel_read(m_pDisplay);
    return wl_display_dispatch_pending(m_pDisplay) >= 0;
}

void CWaylandHost::_LookAtInput()
{
    for (const auto& view : m_Views)
        if (view->m_pSurface->CloseRequested())
            m_bQuit = true;
    if (m_bLocker)
        return;
    for (const auto& seat : m_pRegistry->Seats())
    {
        const SSeatInput& input = seat->Input();
        if (m_bFullscreen ? input.m_bKey || input.m_bButton || input.m_bMotion : input.m_bEscape)
            m_bQuit = true;
        // A locker asked for the keyboard: the lock must show, not the
        // saver over it.
        if (m_bFullscreen && input.m_bKeyboardTaken && m_pRegistry->Globals().m_pLayerShell)
        {
            if (DebugViews())
                std::fputs("kestrune: another client's surface asked for the keyboard (a locker); ending\n", stderr);
            m_bQuit = true;
        }
    }
}

int CWaylandHost::Run()
{
    if (!_Update())
        return 1;
    m_pRegistry->SetMotionGrace(MonotonicTime() + kMotionGrace);

    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &m_LoopMask);
    SetStopsDeferred(true);
    m_bLooping = true;
    bool lost = false;
    while (!m_bQuit && !StopRequested())
    {
        m_HeapTrim.Tick(MonotonicTime());
        _DrawDue();
        if (!_Dispatch(_Timeout()))
        {
            lost = true;
            break;
        }
        if (!_Update())
        {
            m_bFailed = true;
            break;
        }
        _LookAtInput();
    }
    m_bLooping = false;
    sigprocmask(SIG_SETMASK, &m_LoopMask, nullptr);
    if (!lost)
        return m_bFailed ? 1 : 0;
    // A locker ends its backgrounds by closing their socket.
    const int error = wl_display_get_error(m_pDisplay);
    if (error == EPROTO)
    {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(m_pDisplay, &interface, &id);
        std::fprintf(stderr, "kestrune: the Wayland compositor reported protocol error %u on %s %u\n", code,
                     interface ? interface->name : "an object", id);
        return 1;
    }
    if (m_bLocker)
        return 0;
    std::fprintf(stderr, "kestrune: lost the connection to the Wayland compositor (%s)\n", std::strerror(error));
    return 1;
}
}  // namespace

int RunWayland(const SOptions& options)
{
    // WAYLAND_SOCKET (a connection handed over) first, then WAYLAND_DISPLAY.
    // An empty WAYLAND_SOCKET would read as descriptor 0.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed && !*handed)
        unsetenv("WAYLAND_SOCKET");
    g_pDisplay = wl_display_connect(nullptr);
    if (!g_pDisplay)
    {
        const char* socket = std::getenv("WAYLAND_SOCKET");
        const char* name = std::getenv("WAYLAND_DISPLAY");
        if (socket && *socket)
            std::fprintf(stderr, "kestrune: cannot use the Wayland connection WAYLAND_SOCKET=%s\n", socket);
        else
            std::fprintf(stderr, "kestrune: cannot connect to the Wayland display '%s'\n",
                         name && *name ? name : "wayland-0");
        return 1;
    }
    CWaylandHost host(g_pDisplay, options);
    if (!host.Setup())
        return 1;
    return host.Run();
}
