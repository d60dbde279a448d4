// The X11 host's views: a window of its own, one per monitor in full screen,
// or someone else's window; made, started, removed, and kept in step with
// the monitors when RandR changes them.
#include "platform/x11/X11HostEngine.h"
#include "platform/x11/GlxBackend.h"
#include "platform/x11/X11DisplayWatch.h"
#include "platform/x11/X11Windows.h"

#include "platform/common/HostViews.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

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
    ClearXError();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_pDisplay, window, &attributes) || LastXError())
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
    case kModeDaemon:
    case kModeModelSheet:
        return false;
    }
    return true;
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
