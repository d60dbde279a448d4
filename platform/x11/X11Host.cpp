// The X11 host engine: finds or makes the windows, makes one view for each,
// starts them, ticks them every animation interval on one thread, forwards
// resizes, and stops them on quit, on input (full screen), when their window
// goes away, or on SIGTERM, SIGINT or SIGHUP. A view that cannot be seen
// (its window unmapped or fully covered, or the monitors powered off) is not
// drawn, and when none can be seen the thread sleeps on the connection. On
// battery the tick slows down. Full screen follows monitors that come and go.
#include "platform/x11/X11Host.h"
#include "platform/x11/X11DisplayWatch.h"
#include "platform/x11/X11HostEngine.h"
#include "platform/x11/X11Windows.h"

#include <cstdio>
#include <cstdlib>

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
