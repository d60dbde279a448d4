// The X11 host's event loop: input that ends the saver, windows that change,
// RandR changes, what has to be asked for (DPMS, viewable windows), and the
// sleep on the connection while nothing can be seen.
#include "platform/x11/X11HostEngine.h"

#include "core/Time.h"
#include "platform/common/HostViews.h"
#include "platform/common/Ticker.h"
#include "platform/x11/X11DisplayWatch.h"
#include "platform/x11/X11Windows.h"

#include <X11/keysym.h>

#include <poll.h>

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
            m_HeapTrim.Soon(now);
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
            _ReportResources(now - start);
            nextReport += reportPeriod;
        }
    }
}
