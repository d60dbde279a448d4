// The idle source of X11: XScreenSaverQueryInfo's idle time, the time since
// the last input. While the session is in use the daemon sleeps until the
// moment the delay would be reached and asks again, so it wakes at most once
// per delay; once idle it asks every second for the input that ends it. The
// server's own screen-saver settings are left alone.
#include "platform/x11/X11IdleBackend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <sys/socket.h>

namespace
{
// Once idle, the daemon looks for input this often.
const int kActiveCheckMs = 1000;

struct SSource
{
    Display* m_pDisplay = nullptr;
    unsigned long m_nDelayMs = 0;
    bool m_bIdle = false;
    bool m_bGone = false;
    SSessionSink m_Sink;
};

SSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SSource*>(source);
}

// Milliseconds since the last input; false when the server cannot tell.
bool IdleMs(Display* display, unsigned long& idle)
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return false;
    const bool ok = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0;
    idle = info->idle;
    XFree(info);
    return ok;
}

// The server's end, seen by Xlib on any call: the source reports it instead
// of Xlib ending the process, and the display is not used again.
int QuietIoError(Display*)
{
    return 0;
}

void OnIoErrorExit(Display*, void* data)
{
    SSource* s = static_cast<SSource*>(data);
    if (s->m_bGone)
        return;
    s->m_bGone = true;
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionGone, "the X server closed the connection");
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        why = "no X display";
        return nullptr;
    }
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error))
    {
        why = "the X server lacks MIT-SCREEN-SAVER";
        XCloseDisplay(display);
        return nullptr;
    }
    SSource* s = new SSource;
    s->m_pDisplay = display;
    s->m_nDelayMs = static_cast<unsigned long>(idleSeconds) * 1000ul;
    s->m_Sink = sink;
    XSetIOErrorHandler(QuietIoError);
    XSetIOErrorExitHandler(display, OnIoErrorExit, s);
    return reinterpret_cast<SSessionSource*>(s);
}

void Close(SSessionSource* source)
{
    SSource* s = Of(source);
    // A display that went away is not touched again: Xlib would end the
    // process on the first error of its connection.
    if (!s->m_bGone)
        XCloseDisplay(s->m_pDisplay);
    delete s;
}

int Prepare(SSessionSource* source, pollfd* fds, int max, int& timeoutMs)
{
    SSource* s = Of(source);
    if (s->m_bGone || max < 1)
        return 0;
    while (XPending(s->m_pDisplay))
    {
        XEvent event;
        XNextEvent(s->m_pDisplay, &event);
    }
    unsigned long idle = 0;
    if (!IdleMs(s->m_pDisplay, idle) || s->m_bGone)
        return 0;
    timeoutMs = s->m_bIdle ? kActiveCheckMs
                           : idle >= s->m_nDelayMs ? 0 : static_cast<int>(s->m_nDelayMs - idle);
    fds[0] = {ConnectionNumber(s->m_pDisplay), POLLIN, 0};
    return 1;
}

void Dispatch(SSessionSource* source, const pollfd* fds, int count)
{
    SSource* s = Of(source);
    if (s->m_bGone)
        return;
    // The server's end shows as a hang-up, or as a readable socket that
    // has nothing to read.
    char byte;
    if (count > 0 && ((fds[0].revents & (POLLHUP | POLLERR)) ||
                      ((fds[0].revents & POLLIN) && recv(fds[0].fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)))
    {
        OnIoErrorExit(s->m_pDisplay, s);
        return;
    }
    unsigned long idle = 0;
    if (!IdleMs(s->m_pDisplay, idle) || s->m_bGone)
        return;
    if (!s->m_bIdle && idle >= s->m_nDelayMs)
    {
        s->m_bIdle = true;
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionIdle, "MIT-SCREEN-SAVER idle time");
    }
    else if (s->m_bIdle && idle < s->m_nDelayMs)
    {
        s->m_bIdle = false;
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionActive, "MIT-SCREEN-SAVER idle time");
    }
}

// XScreenSaver's daemon marks its window, a child of the root, with
// _SCREENSAVER_VERSION; a client that took over the server's screen saver
// names itself in _MIT_SCREEN_SAVER_ID on the root.
std::string Rival()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return "";
    std::string rival;
    const Atom version = XInternAtom(display, "_SCREENSAVER_VERSION", True);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (version != None && XQueryTree(display, root, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && rival.empty(); ++i)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], version, 0, 64, False, XA_STRING, &type, &format, &items,
                                   &after, &data) == Success &&
                type == XA_STRING)
                rival = "XScreenSaver";
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom registered = XInternAtom(display, "_MIT_SCREEN_SAVER_ID", True);
    if (rival.empty() && registered != None &&
        XGetWindowProperty(display, root, registered, 0, 1, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        type != None && items > 0)
        rival = "another screen saver (_MIT_SCREEN_SAVER_ID)";
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return rival;
}

const SSessionBackend g_Backend = {"MIT-SCREEN-SAVER (X11)", true, Open, Close, Prepare, Dispatch, nullptr, Rival};
}  // namespace

const SSessionBackend* X11IdleBackend()
{
    return &g_Backend;
}
