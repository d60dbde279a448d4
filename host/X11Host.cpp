// The X11 host engine: finds or makes the windows, makes one view for each,
// starts them, ticks them every animation interval on one thread, forwards
// resizes, and stops them on quit, on input (full screen), when their window
// goes away, or on SIGTERM, SIGINT or SIGHUP.
#include "host/X11Host.h"

#include "host/HostViews.h"
#include "host/ScreenLayout.h"
#include "host/Ticker.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
// Runs the saver on an X display from one thread. RunX11 opens the display and builds a CX11Host;
// Setup makes or adopts the windows that the mode asks for and gives each a view; Run starts the
// views and then loops: wait for the tick, handle the pending events, draw one frame in each view.
// Events stop nothing themselves but set m_bQuit, which ends the loop. The destructor then stops
// and deletes the views, each before its window is destroyed. X errors only leave their code in
// this variable, since Xlib's default handler would end the process.
int g_nLastXError = 0;

// X errors (a window id that does not exist, a window that vanished) are
// noted instead of ending the process.
int OnXError(Display*, XErrorEvent* event)
{
    g_nLastXError = event->error_code;
    return 0;
}

// One window with the view that draws in it. m_bOwnWindow tells whether the window and its
// colormap are the host's to destroy; an adopted window has colormap 0 and is left in place at the
// end.
struct SHostedView
{
    KestruneScreenSaverView* m_pView;
    int m_nScreen;
    Window m_nWindow;
    bool m_bOwnWindow;
    Colormap m_nColormap;
    long m_nFrames;
};

std::vector<SScreenInfo> QueryScreens(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors needs RandR 1.5. Without it each monitor list stays empty, and
    // CScreenLayout::Monitors later gives the whole screen as one area.
    const bool monitors = XRRQueryExtension(display, &eventBase, &errorBase) &&
                          XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    std::vector<SScreenInfo> screens;
    for (int s = 0; s < ScreenCount(display); ++s)
    {
        SScreenInfo info = {DisplayWidth(display, s), DisplayHeight(display, s), {}};
        if (monitors)
        {
            int count = 0;
            XRRMonitorInfo* list = XRRGetMonitors(display, RootWindow(display, s), True, &count);
            for (int i = 0; list && i < count; ++i)
                info.m_Monitors.push_back(
                    SMonitor{list[i].x, list[i].y, list[i].width, list[i].height, list[i].primary != 0});
            if (list)
                XRRFreeMonitors(list);
        }
        screens.push_back(info);
    }
    return screens;
}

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
    // The chosen visual may differ from the root's, and the server then refuses a window that
    // inherits the root's colormap or border, so both are given explicitly.
    colormap = XCreateColormap(display, root, info->visual, AllocNone);
    XSetWindowAttributes attributes = {};
    attributes.colormap = colormap;
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.border_pixel = 0;
    // Override-redirect keeps the window manager from placing or framing a full-screen window. It
    // also means that the window manager gives it no keyboard focus, hence the grab in Setup.
    attributes.override_redirect = fullscreen ? True : False;
    attributes.event_mask = StructureNotifyMask | KeyPressMask | ExposureMask |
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
    // The one-pixel bitmap is all zeros and serves as the mask too, so no pixel of the cursor is
    // drawn.
    Pixmap bitmap = XCreateBitmapFromData(display, window, empty, 1, 1);
    XColor black = {};
    Cursor cursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(display, window, cursor);
    XFreeCursor(display, cursor);
    XFreePixmap(display, bitmap);
}

// Waits (at most two seconds) until the server has mapped the window, so
// that the first frames are not drawn into nothing.
void WaitMapped(Display* display, Window window)
{
    const timespec step = {0, 5000000};
    XEvent event;
    for (int i = 0; i < 400; ++i)
    {
        // This takes only this window's MapNotify and leaves other events queued for Run. 400
        // rounds of 5 ms make the two seconds; after that the caller simply goes on.
        if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
            return;
        nanosleep(&step, nullptr);
    }
}

class CX11Host
{
public:
    CX11Host(Display* display, const SOptions& options)
        : m_pDisplay(display), m_Options(options), m_Layout(QueryScreens(display))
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
    bool _AddView(int screen, Window window, const SRect& frame, bool ownWindow, Colormap colormap);
    void _HandleEvent(const XEvent& event);

    Display* m_pDisplay;
    // Held by reference: the options must outlive the host.
    const SOptions& m_Options;
    CScreenLayout m_Layout;
    Atom m_nDeleteWindow;
    std::vector<SHostedView> m_Views;
    bool m_bQuit = false;
    // Set once every view has been started, so that after a failed Setup the destructor calls
    // stopAnimation on none.
    bool m_bStarted = false;
    int m_nPointerX = -1;
    int m_nPointerY = -1;
};

CX11Host::~CX11Host()
{
    for (size_t i = 0; i < m_Views.size(); ++i)
    {
        SHostedView& v = m_Views[i];
        if (v.m_pView)
        {
            if (m_bStarted)
            {
                v.m_pView->stopAnimation();
                ReportStoppedView(static_cast<int>(i), v.m_nFrames);
            }
            // The view goes before its window because its OpenGL context was made for that window.
            delete v.m_pView;
        }
        if (v.m_bOwnWindow)
        {
            XDestroyWindow(m_pDisplay, v.m_nWindow);
            XFreeColormap(m_pDisplay, v.m_nColormap);
        }
    }
    XSync(m_pDisplay, False);
}

bool CX11Host::_AddView(int screen, Window window, const SRect& frame, bool ownWindow, Colormap colormap)
{
    // The entry is added before the view exists, so that the destructor frees an own window even
    // when MakeView fails.
    m_Views.push_back(SHostedView{nullptr, screen, window, ownWindow, colormap, 0});
    const SViewTarget target = {&g_GlxBackend, m_pDisplay, window};
    m_Views.back().m_pView = MakeView(target, frame, m_Options);
    return m_Views.back().m_pView != nullptr;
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
        // Without this protocol a window manager's close button could cut the connection instead
        // of sending a ClientMessage.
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

bool CX11Host::_AddForeignWindow(Window window)
{
    // Cleared first so that an old error is not taken for one about this window.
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
    // The x and y in attributes are relative to the parent, which need not be the root, so the
    // corner is translated to root coordinates.
    XTranslateCoordinates(m_pDisplay, window, attributes.root, 0, 0, &x, &y, &child);
    // Size changes and the window's end reach us; input stays with its owner.
    XSelectInput(m_pDisplay, window, StructureNotifyMask);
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
            // From the right, the offset is the gap to the screen's edge: a screen 1920 wide, a
            // window of 640 and an offset of 10 give x = 1270.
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
        for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
            for (const SMonitor& m : m_Layout.Monitors(s))
                if (!_AddOwnWindow(s, m, m_Layout.GlobalFrame(s, m.x, m.y, m.width, m.height), true))
                    return false;
        // One grab serves all the windows: with owner_events True a key goes to whichever of our
        // windows would normally get it, and otherwise to the first.
        if (!m_Views.empty())
            XGrabKeyboard(m_pDisplay, m_Views.front().m_nWindow, True, GrabModeAsync, GrabModeAsync,
                          CurrentTime);
        {
            Window root, child;
            int wx, wy;
            unsigned mask;
            XQueryPointer(m_pDisplay, DefaultRootWindow(m_pDisplay), &root, &child, &m_nPointerX, &m_nPointerY,
                          &wx, &wy, &mask);
        }
        break;
    case kModeRoot:
    {
        Window window = DefaultRootWindow(m_pDisplay);
        // XScreenSaver names its window in this variable, which goes before the root window; a
        // value that parses to 0 is refused.
        if (const char* env = std::getenv("XSCREENSAVER_WINDOW"))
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

void CX11Host::_HandleEvent(const XEvent& event)
{
    for (SHostedView& v : m_Views)
    {
        // An event counts only for the view whose window it was reported on. The views are not
        // null here, because Run is reached only after Setup succeeded.
        if (event.xany.window != v.m_nWindow)
            continue;
        switch (event.type)
        {
        case ConfigureNotify:
        {
            const SRect& f = v.m_pView->frame();
            // Moves also arrive as ConfigureNotify; only a changed size is passed on.
            if (event.xconfigure.width != static_cast<int>(f.width) ||
                event.xconfigure.height != static_cast<int>(f.height))
                v.m_pView->setFrameSize(event.xconfigure.width, event.xconfigure.height);
            break;
        }
        case DestroyNotify:
            m_bQuit = true;
            break;
        case KeyPress:
        {
            KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
            // In a plain window Escape alone quits. Adopted windows bring no key events, since
            // only StructureNotifyMask was selected on them.
            if (m_Options.m_nMode == kModeFullscreen || key == XK_Escape)
                m_bQuit = true;
            break;
        }
        case ButtonPress:
            if (m_Options.m_nMode == kModeFullscreen)
                m_bQuit = true;
            break;
        case MotionNotify:
            // A report that repeats the position stored in Setup is no movement. The stored
            // position is not updated here, so one pixel away from it is enough to quit.
            if (m_Options.m_nMode == kModeFullscreen &&
                (event.xmotion.x_root != m_nPointerX || event.xmotion.y_root != m_nPointerY))
                m_bQuit = true;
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

void CX11Host::Run()
{
    // The shortest interval drives every view, with one second as the upper limit: views at 1/30
    // and 1/15 both tick at 1/30.
    double interval = 1.0;
    for (size_t i = 0; i < m_Views.size(); ++i)
    {
        KestruneScreenSaverView* view = m_Views[i].m_pView;
        if (view->animationTimeInterval() < interval)
            interval = view->animationTimeInterval();
        view->startAnimation();
        // startAnimation draws two frames at once by default, so the count begins there and the
        // loop adds one per tick.
        m_Views[i].m_nFrames = 2;
        ReportStartedView(static_cast<int>(i), m_Views[i].m_nScreen, m_Views[i].m_nWindow, *view);
    }
    m_bStarted = true;
    SetStopsDeferred(true);
    CTicker ticker(interval);
    while (!StopRequested() && !m_bQuit)
    {
        ticker.Wait();
        // The queue is emptied before drawing, so a resize reaches the view before this tick's
        // frame.
        while (!m_bQuit && XPending(m_pDisplay))
        {
            XEvent event;
            XNextEvent(m_pDisplay, &event);
            _HandleEvent(event);
        }
        // Asked again because a stop can come during the wait or from an event; no further frame
        // is drawn then.
        if (StopRequested() || m_bQuit)
            break;
        for (SHostedView& v : m_Views)
        {
            v.m_pView->animateOneFrame();
            ++v.m_nFrames;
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
        // XOpenDisplay reads a null name as $DISPLAY, so the message shows that variable's value.
        const char* shown = name ? name : std::getenv("DISPLAY");
        std::fprintf(stderr, "kestrune: cannot open display '%s'\n", shown ? shown : "");
        return 1;
    }
    XSetErrorHandler(OnXError);
    int status = 0;
    {
        // The inner scope makes the host's destructor run before the return, after a failed Setup
        // as well, so the windows made so far are destroyed explicitly.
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
