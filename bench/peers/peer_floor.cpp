// peer_floor: the clear-and-swap floor. Draws nothing but a clear of colour,
// depth and stencil and a buffer swap, 30 times a second, on the root window
// of $DISPLAY through the saver's own GLX backend, until SIGTERM. What any
// GL saver on this display costs at the least.
#include "platform/x11/GlxBackend.h"
#include "platform/common/Ticker.h"

#include <GL/gl.h>

#include <cstdio>

// The two Xlib calls needed, declared here so that no X11 header is pulled in.
extern "C" void* XOpenDisplay(const char* name);
extern "C" unsigned long XDefaultRootWindow(void* display);

int main()
{
    void* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "peer_floor: no display\n");
        return 1;
    }
    SGLContextRequest request = {0, 0, XDefaultRootWindow(display), display};
    SGLContext* context = g_GlxBackend.Create(request);
    if (!context || !g_GlxBackend.MakeCurrent(context))
    {
        std::fprintf(stderr, "peer_floor: no GLX context on the root window\n");
        return 1;
    }
    InstallStopSignals();
    glClearColor(0, 0, 0, 1);
    CTicker ticker(1.0 / 30.0);
    while (!StopRequested())
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        g_GlxBackend.FlushBuffer(context);
        ticker.Wait();
    }
    g_GlxBackend.Destroy(context);
    return 0;
}
