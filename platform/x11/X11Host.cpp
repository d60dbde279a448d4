// The X11 host engine: finds or makes the windows, makes one view for each,
// starts them, ticks them every animation interval on one thread, forwards
// resizes, and stops them on quit, on input (full screen), when their window
// goes away, or on SIGTERM, SIGINT or SIGHUP. A view that cannot be seen
// (its window unmapped or fully covered, or the monitors powered off) is not
// drawn, and when none can be seen the thread sleeps on the connection. On
// battery the tick slows down. Full screen follows monitors that come and go.
#include "platform/x11/X11Host.h"
#include "platform/x11/GlxBackend.h"

#include "core/Time.h"
#include "platform/common/BatteryPolicy.h"
#include "platform/common/HeapTrim.h"
#include "platform/common/HostViews.h"
#include "platform/common/ScreenLayout.h"
#include "platform/common/Ticker.h"
#include "platform/x11/X11DisplayWatch.h"
#include "platform/x11/X11Monitors.h"
#include "sound/SoundLayer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <string>
#include <vector>

namespace
{
int g_nLastXError = 0;

// X errors (a window id that does not exist, a window that vanished) are
// noted instead of ending the process.
int OnXError(Display*, XErrorEvent* event)
{
    g_nLastXError = event->error_code;
    return 0;
}

// How often the host asks about what no event tells: DPMS, and windows
// whose ancestors were unmapped.
const double kPollSeconds = 1.0;
// How long after a change of monitors pointer motion is not taken for the
// user's (the pointer position is read again when it ends).
const double kMotionGraceSeconds = 0.5;

struct SHostedView
{
    KestruneScreenSaverView* m_pView;
    int m_nIndex;  // its number in the diagnostic lines, in the order views are made
    int m_nScreen;
    Window m_nWindow;
    bool m_bOwnWindow;
    Colormap m_nColormap;
    SMonitor m_Monitor;  // full screen: the monitor it covers
    long m_nFrames;
    bool m_bStarted;
    bool m_bViewable;  // mapped, and its ancestors too
    bool m_bObscured;  // fully covered by other windows
    bool m_bDrawn;     // drawn at the last tick

    bool CanBeSeen() const { return m_bViewable && !m_bObscured; }
};

// A window of ours with a visual the GL backend chose for the screen.
Window MakeWindow(Display* display, int screen, const SMonitor& area, bool fullscreen, Colormap& colormap)
{
    const unsigned long visualId = g_GlxBackend.ChooseVisual(display, screen);
    if (!visualId)
        return 0;
    XVisualInfo pattern = {};
    pattern.visualid = visualId;
    pattern.screen = screen;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &count);
    if (!info)
        return 0;
    const Window root = RootWindow(display, screen);
    colormap = XCreateColormap(display, root, info->visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.colormap = colormap;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    attributes.override_redirect = fullscreen ? True : False;
    attributes.event_mask = StructureNotifyMask | VisibilityChangeMask | KeyPressMask | ExposureMask |
                            (fullscreen ? (ButtonPressMask | PointerMotionMask) : 0);
    Window window = XCreateWindow(display, root, area.x, area.y, static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), 0, info->depth, InputOutput, info->visual,
                                  CWColormap | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask,
                                  &attributes);
    XFree(info);
    XStoreName(display, window, "Kestrune");
    return window;
}

void HideCursor(Display* display, Window window)
{
    static const char empty[1] = {0};
    Pixmap bitmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black = {};
    Cursor cursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(display, window, cursor);
    XFreeCursor(display, cursor);
    XFreePixmap(display, bitmap);
}

// Waits (at most two seconds) until the server has mapped the window, so
// that the first frames are not drawn into nothing.
bool WaitMapped(Display* display, Window window)
{
    const timespec step = {0, 5000000};
    XEvent event;
    for (int i = 0; i < 400; ++i)
    {
        if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
            return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

bool WindowViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

class CX11Host
{
public:
    CX11Host(Display* display, const SOptions& options)
        : m_pDisplay(display), m_Options(options), m_Layout(QueryScreens(display)), m_Monitors(display)
    {
        m_nDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    }
    ~CX11Host();

    // A message on stderr and false when a view or window cannot be made.
    bool Setup();
    void Run();

private:
    bool _AddForeignWindow(Window window);
    bool _AddOwnWindow(int screen, const SMonitor& area, const SRect& frame, bool fullscreen);
    bool _AddMonitorView(int screen, const SMonitor& monitor);
    bool _AddView(int screen, Window window, const SRect& frame, bool ownWindow, Colormap colormap);
    void _StartView(SHostedView& v);
    void _RemoveView(size_t index);
    void _GrabInput();
    void _ReadPointer();
    void _HandleEvent(XEvent& event);
    void _UpdateMonitors();
    void _Poll();
    void _SleepUntilEvent(double seconds);
    void _DrawFrames();
    double _TickInterval(double now);

    Display* m_pDisplay;
    const SOptions& m_Options;
    CScreenLayout m_Layout;
    CX11Monitors m_Monitors;
    CBatteryPolicy m_Battery;
    CHeapTrim m_HeapTrim;
    Atom m_nDeleteWindow;
    std::vector<SHostedView> m_Views;
    int m_nNextIndex = 0;
    bool m_bQuit = false;
    bool m_bPointerMoved = false;
    bool m_bMonitorsChanged = false;
    double m_dMotionIgnoredUntil = 0;  // the server moves the pointer itself when monitors change
    bool m_bPoweredOff = false;
    bool m_bSoundPaused = false;  // no view can be seen
    int m_nPointerX = -1;
    int m_nPointerY = -1;
};

CX11Host::~CX11Host()
{
    while (!m_Views.empty())
        _RemoveView(m_Views.size() - 1);
    XSync(m_pDisplay, False);
}

bool CX11Host::_AddView(int screen, Window window, const SRect& frame, bool ownWindow, Colormap colormap)
{
    SHostedView v = {nullptr, m_nNextIndex++, screen, window, ownWindow, colormap, SMonitor{0, 0, 0, 0, false},
                     0, false, WindowViewable(m_pDisplay, window), false, true};
    const SViewTarget target = {&g_GlxBackend, m_pDisplay, window};
    v.m_pView = MakeView(target, frame, m_Options);
    m_Views.push_back(v);
    return v.m_pView != nullptr;
}

void CX11Host::_StartView(SHostedView& v)
{
    v.m_pView->startAnimation();
    v.m_nFrames = 2;
    v.m_bStarted = true;
    ReportStartedView(v.m_nIndex, v.m_nScreen, v.m_nWindow, *v.m_pView);
}

void CX11Host::_RemoveView(size_t index)
{
    SHostedView& v = m_Views[index];
    if (v.m_pView)
    {
        if (v.m_bStarted)
        {
            v.m_pView->stopAnimation();
            ReportStoppedView(v.m_nIndex, v.m_nFrames);
        }
        delete v.m_pView;
    }
    if (v.m_bOwnWindow)
    {
        XDestroyWindow(m_pDisplay, v.m_nWindow);
        XFreeColormap(m_pDisplay, v.m_nColormap);
    }
    m_Views.erase(m_Views.begin() + static_cast<long>(index));
}

bool CX11Host::_AddOwnWindow(int screen, const SMonitor& area, const SRect& frame, bool fullscreen)
{
    Colormap colormap = 0;
    Window window = MakeWindow(m_pDisplay, screen, area, fullscreen, colormap);
    if (!window)
    {
        std::fprintf(stderr, "Couldn't initialize OpenGL view.\n");
        return false;
    }
    if (!fullscreen)
    {
        XSetWMProtocols(m_pDisplay, window, &m_nDeleteWindow, 1);
        // -geometry's place is the user's: window managers keep it.
        XSizeHints hints = {};
        hints.flags = USSize | (m_Options.m_bPositionGiven ? USPosition : 0);
        hints.x = area.x;
        hints.y = area.y;
        hints.width = area.width;
        hints.height = area.height;
        XSetWMNormalHints(m_pDisplay, window, &hints);
    }
    XMapRaised(m_pDisplay, window);
    WaitMapped(m_pDisplay, window);
    if (fullscreen)
        HideCursor(m_pDisplay, window);
    return _AddView(screen, window, frame, true, colormap);
}

bool CX11Host::_AddMonitorView(int screen, const SMonitor& monitor)
{
    const SRect frame = m_Layout.GlobalFrame(screen, monitor.x, monitor.y, monitor.width, monitor.height);
    const size_t before = m_Views.size();
    const bool made = _AddOwnWindow(screen, monitor, frame, true);
    if (m_Views.size() > before)
        m_Views.back().m_Monitor = monitor;
    return made;
}

bool CX11Host::_AddForeignWindow(Window window)
{
    g_nLastXError = 0;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes) || g_nLastXError)
    {
        std::fprintf(stderr, "kestrune: there is no window 0x%lx on this display\n", window);
        return false;
    }
    const int screen = XScreenNumberOfScreen(attributes.screen);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(m_pDisplay, window, attributes.root, 0, 0, &x, &y, &child);
    // Size changes, the window's end and whether it can be seen reach us;
    // input stays with its owner.
    XSelectInput(m_pDisplay, window, StructureNotifyMask | VisibilityChangeMask);
    const SRect frame = m_Layout.GlobalFrame(screen, x, y, attributes.width, attributes.height);
    return _AddView(screen, window, frame, false, 0);
}

void CX11Host::_GrabInput()
{
    if (m_Options.m_nMode != kModeFullscreen || m_Views.empty())
        return;
    XGrabKeyboard(m_pDisplay, m_Views.front().m_nWindow, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    _ReadPointer();
}

// Where the pointer is: motion away from here quits full screen.
void CX11Host::_ReadPointer()
{
    Window root, child;
    int wx, wy;
    unsigned mask;
    XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &m_nPointerX, &m_nPointerY, &wx, &wy,
                  &mask);
}

bool CX11Host::Setup()
{
    switch (m_Options.m_nMode)
    {
    case kModeWindow:
    {
        // A window of its own counts as the main display: it is where the
        // user asked to see (and hear) the saver.
        const int screen = DefaultScreen(m_pDisplay);
        SMonitor area = {0, 0, m_Options.m_nWidth, m_Options.m_nHeight, false};
        if (m_Options.m_bPositionGiven)
        {
            area.x = m_Options.m_bXFromRight ? DisplayWidth(m_pDisplay, screen) - area.width - m_Options.m_nX
                                             : m_Options.m_nX;
            area.y = m_Options.m_bYFromBottom ? DisplayHeight(m_pDisplay, screen) - area.height - m_Options.m_nY
                                              : m_Options.m_nY;
        }
        const SRect frame = {0, 0, static_cast<double>(area.width), static_cast<double>(area.height)};
        if (!_AddOwnWindow(screen, area, frame, false))
            return false;
        break;
    }
    case kModeFullscreen:
        m_Monitors.SelectChanges();
        for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
            for (const SMonitor& m : m_Layout.Monitors(s))
                if (!_AddMonitorView(s, m))
                    return false;
        _GrabInput();
        break;
    case kModeRoot:
    {
        Window window = DefaultRootWindow(m_pDisplay);
        // Set but empty means the root window, as for every hack.
        const char* env = std::getenv("XSCREENSAVER_WINDOW");
        if (env && *env)
        {
            window = ParseWindowId(env);
            if (!window)
            {
                std::fprintf(stderr, "kestrune: bad XSCREENSAVER_WINDOW '%s'\n", env);
                return false;
            }
        }
        if (!_AddForeignWindow(window))
            return false;
        break;
    }
    case kModeWindowId:
        if (!_AddForeignWindow(m_Options.m_nWindowId))
            return false;
        break;
    case kModeRender:
    case kModeConfigure:
    case kModeRegister:
    case kModeModelSheet:
        return false;
    }
    return true;
}

void CX11Host::_HandleEvent(XEvent& event)
{
    if (m_Monitors.IsChange(event))
    {
        m_bMonitorsChanged = true;
        return;
    }
    for (SHostedView& v : m_Views)
    {
        if (event.xany.window != v.m_nWindow)
            continue;
        switch (event.type)
        {
        case ConfigureNotify:
        {
            const SRect& f = v.m_pView->frame();
            if (event.xconfigure.width != static_cast<int>(f.width) ||
                event.xconfigure.height != static_cast<int>(f.height))
                v.m_pView->setFrameSize(event.xconfigure.width, event.xconfigure.height);
            break;
        }
        case MapNotify:
            v.m_bViewable = WindowViewable(m_pDisplay, v.m_nWindow);
            break;
        case UnmapNotify:
            v.m_bViewable = false;
            break;
        case VisibilityNotify:
            // Coming back from unviewable, a window is told its state too.
            v.m_bObscured = event.xvisibility.state == VisibilityFullyObscured;
            v.m_bViewable = true;
            break;
        case DestroyNotify:
            m_bQuit = true;
            break;
        case KeyPress:
        {
            KeySym key = XLookupKeysym(&event.xkey, 0);
            if (m_Options.m_nMode == kModeFullscreen || key == XK_Escape)
                m_bQuit = true;
            break;
        }
        case ButtonPress:
            if (m_Options.m_nMode == kModeFullscreen)
                m_bQuit = true;
            break;
        case MotionNotify:
            if (m_Options.m_nMode == kModeFullscreen &&
                (event.xmotion.x_root != m_nPointerX || event.xmotion.y_root != m_nPointerY))
                m_bPointerMoved = true;
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_nDeleteWindow)
                m_bQuit = true;
            break;
        default:
            break;
        }
    }
}

// Full screen after a RandR change: a view for every monitor that came, none
// for one that went, windows moved with monitors that moved. The main
// display's view keeps the origin (and the sound) while its monitor stays,
// so a new monitor never becomes a second main display; when its monitor
// goes, the view on the monitor that now holds the origin starts again as
// the main display, with the sound.
void CX11Host::_UpdateMonitors()
{
    m_bMonitorsChanged = false;
    CScreenLayout layout(QueryScreens(m_pDisplay));
    bool hadMain = false, mainStays = false;
    for (const SHostedView& v : m_Views)
        if (v.m_pView->IsMainScreen())
        {
            hadMain = true;
            for (const SMonitor& m : layout.Monitors(v.m_nScreen))
                if (m.SameMonitor(v.m_Monitor))
                {
                    layout.KeepOrigin(m.x, m.y);
                    mainStays = true;
                }
        }
    m_Layout = layout;

    for (size_t i = m_Views.size(); i-- > 0;)
    {
        SHostedView& v = m_Views[i];
        const SMonitor* now = nullptr;
        const std::vector<SMonitor> monitors = m_Layout.Monitors(v.m_nScreen);
        for (const SMonitor& m : monitors)
            if (m.SameMonitor(v.m_Monitor))
                now = &m;
        if (!now)
            _RemoveView(i);
        else if (!now->SameArea(v.m_Monitor))
        {
            XMoveResizeWindow(m_pDisplay, v.m_nWindow, now->x, now->y, static_cast<unsigned>(now->width),
                              static_cast<unsigned>(now->height));
            v.m_Monitor = *now;
        }
    }
    if (hadMain && !mainStays)
        for (size_t i = m_Views.size(); i-- > 0;)
        {
            const SMonitor& m = m_Views[i].m_Monitor;
            const SRect frame = m_Layout.GlobalFrame(m_Views[i].m_nScreen, m.x, m.y, m.width, m.height);
            if (frame.x == 0 && frame.y == 0)
                _RemoveView(i);
        }
    // The new views load their scenes: the connection may close meanwhile.
    SetDisplaySignals(true);
    for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
        for (const SMonitor& m : m_Layout.Monitors(s))
        {
            bool covered = false;
            for (const SHostedView& v : m_Views)
                covered = covered || (v.m_nScreen == s && v.m_Monitor.SameMonitor(m));
            if (covered)
                continue;
            const size_t before = m_Views.size();
            if (_AddMonitorView(s, m))
                _StartView(m_Views.back());
            else if (m_Views.size() > before)
                _RemoveView(m_Views.size() - 1);
        }
    SetDisplaySignals(false);
    _GrabInput();
}

// What no event tells: whether DPMS powered the monitors off, and whether a
// window became unviewable because an ancestor was unmapped.
void CX11Host::_Poll()
{
    m_bPoweredOff = m_Monitors.PoweredOff();
    for (SHostedView& v : m_Views)
        v.m_bViewable = WindowViewable(m_pDisplay, v.m_nWindow);
}

// Blocks until the server sends something, a signal arrives or the time is
// up: no frame is due while nothing can be seen.
void CX11Host::_SleepUntilEvent(double seconds)
{
    XFlush(m_pDisplay);
    if (XEventsQueued(m_pDisplay, QueuedAlready) > 0)
        return;
    pollfd p = {ConnectionNumber(m_pDisplay), POLLIN, 0};
    const int ms = seconds > 0 ? static_cast<int>(seconds * 1000) + 1 : 0;
    poll(&p, 1, ms);
}

void CX11Host::_DrawFrames()
{
    for (SHostedView& v : m_Views)
    {
        const bool draw = !m_bPoweredOff && v.CanBeSeen();
        if (draw != v.m_bDrawn)
            ReportViewShown(v.m_nIndex, draw, v.m_nFrames);
        v.m_bDrawn = draw;
        if (!draw)
            continue;
        v.m_pView->animateOneFrame();
        ++v.m_nFrames;
    }
    // While nothing of the saver can be seen, the sound pauses too: the
    // mixer then neither works nor wakes the process.
    bool drawn = false;
    for (const SHostedView& v : m_Views)
        drawn = drawn || v.m_bDrawn;
    if (drawn == m_bSoundPaused)
    {
        m_bSoundPaused = !drawn;
        ReportSoundPause(m_bSoundPaused, sndPause(m_bSoundPaused));
    }
}

// The views' own interval (the shortest), slowed down on battery to the
// highest frame rate the views' settings allow there.
double CX11Host::_TickInterval(double now)
{
    double interval = 1.0;
    int batteryFps = 0;
    for (const SHostedView& v : m_Views)
    {
        if (v.m_pView->animationTimeInterval() < interval)
            interval = v.m_pView->animationTimeInterval();
        if (v.m_pView->Settings().m_nBatteryFrameRate > batteryFps)
            batteryFps = v.m_pView->Settings().m_nBatteryFrameRate;
    }
    return m_Battery.Interval(interval, batteryFps, now);
}

void CX11Host::Run()
{
    for (SHostedView& v : m_Views)
        _StartView(v);
    SetDisplaySignals(false);
    SetStopsDeferred(true);
    double now = MonotonicTime();
    CTicker ticker(_TickInterval(now));
    double nextPoll = now;
    const double reportPeriod = DebugResourcesPeriod();
    const double start = now;
    double nextReport = now + reportPeriod;
    while (!StopRequested() && !m_bQuit)
    {
        bool seen = false;
        for (const SHostedView& v : m_Views)
            seen = seen || v.CanBeSeen();
        if (seen && !m_bPoweredOff)
            ticker.Wait();
        else
            _SleepUntilEvent(nextPoll - MonotonicTime());
        while (!m_bQuit && XPending(m_pDisplay))
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            _HandleEvent(event);
        }
        // Pointer motion quits full screen, unless the server moved the
        // pointer off a monitor that went: motion that the events of a
        // change come with, or that comes soon after it, does not count.
        now = MonotonicTime();
        if (m_dMotionIgnoredUntil > 0 && now >= m_dMotionIgnoredUntil)
        {
            _ReadPointer();
            m_dMotionIgnoredUntil = 0;
        }
        else if (m_bPointerMoved && m_dMotionIgnoredUntil == 0 && !m_bMonitorsChanged)
            m_bQuit = true;
        m_bPointerMoved = false;
        if (StopRequested() || m_bQuit)
            break;
        if (m_bMonitorsChanged)
        {
            _UpdateMonitors();
            now = MonotonicTime();
            m_dMotionIgnoredUntil = now + kMotionGraceSeconds;
        }
        if (now >= nextPoll)
        {
            _Poll();
            nextPoll = now + kPollSeconds;
        }
        ticker.SetInterval(_TickInterval(now));
        m_HeapTrim.Tick(now);
        _DrawFrames();
        if (reportPeriod > 0 && now >= nextReport)
        {
            std::vector<KestruneScreenSaverView*> views;
            for (const SHostedView& v : m_Views)
                views.push_back(v.m_pView);
            ReportResources(now - start, views);
            nextReport += reportPeriod;
        }
    }
}
}  // namespace

int RunX11(const SOptions& options)
{
    const char* name = options.m_Display.empty() ? nullptr : options.m_Display.c_str();
    Display* display = XOpenDisplay(name);
    if (!display)
    {
        const char* shown = name ? name : std::getenv("DISPLAY");
        std::fprintf(stderr, "kestrune: cannot open display '%s'\n", shown ? shown : "");
        return 1;
    }
    XSetErrorHandler(OnXError);
    WatchDisplay(display);
    int status = 0;
    {
        CX11Host host(display, options);
        if (host.Setup())
            host.Run();
        else
            status = 1;
    }
    // The connection stays open until the process ends: closing it unloads
    // the GL driver, whose never-freed static allocations would then read as
    // leaks to the sanitizers. The server drops the connection at exit.
    return status;
}
