// The host's own windows: made with the GL backend's visual, the cursor
// hidden over full screen, waited for until mapped; and X errors noted
// instead of ending the process.
#include "platform/x11/X11Windows.h"
#include "platform/x11/GlxBackend.h"

#include <X11/Xutil.h>

#include <ctime>

namespace
{
// One value for the whole process: a later error overwrites an earlier one, and it stays until
// ClearXError.
int g_nLastXError = 0;
}  // namespace

// Xlib ignores the return value. Errors arrive asynchronously, so LastXError speaks for a request
// only after a round trip, as XGetWindowAttributes makes in _AddForeignWindow.
int OnXError(Display*, XErrorEvent* event)
{
    g_nLastXError = event->error_code;
    return 0;
}

int LastXError()
{
    return g_nLastXError;
}

void ClearXError()
{
    g_nLastXError = 0;
}

// Both failure returns come before the colormap is created, so colormap is then left as passed in.
// On success the caller owns window and colormap; _RemoveView frees them.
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
    // With a visual or depth unlike the root's, the default border, copied from the parent, would
    // fail with BadMatch; the colormap must match the visual too.
    attributes.border_pixel = 0;
    // Override-redirect keeps the window manager from placing or framing the full-screen window,
    // so it covers exactly the monitor's area.
    attributes.override_redirect = fullscreen ? True : False;
    // StructureNotifyMask also brings the MapNotify that WaitMapped looks for.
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
    // The same bitmap is shape and mask; its one bit is clear, so no pixel is drawn.
    Cursor cursor = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(display, window, cursor);
    // The server keeps the cursor for as long as the window uses it; only our id goes.
    XFreeCursor(display, cursor);
    XFreePixmap(display, bitmap);
}

bool WaitMapped(Display* display, Window window)
{
    // 5,000,000 ns is 5 ms; 400 turns make about two seconds.
    const timespec step = {0, 5000000};
    XEvent event;
    for (int i = 0; i < 400; ++i)
    {
        // Takes only this window's MapNotify and leaves other events queued. Finding none, it
        // flushes the output, which sends the pending map request.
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
