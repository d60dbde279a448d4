// Making the test's windows.
#include "x11/OwnWindow.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

// Opens a separate X connection for each object and makes one window on screen 0, so the window
// belongs to a client other than the program under test. If the connection fails, the constructors
// stop early and the id stays 0. Both destructors hand the connection and id to one shared
// function, which closes the connection only for windows made without GLX.
COwnWindow::COwnWindow(const std::string& name, EVisualLack lack) : m_pDisplay(nullptr), m_nWindow(0)
{
    Display* d = XOpenDisplay(name.c_str());
    m_pDisplay = d;
    if (!d)
        return;
    XVisualInfo pattern = {};
    pattern.screen = 0;
    int count = 0;
    XVisualInfo* list = XGetVisualInfo(d, VisualScreenMask, &pattern, &count);
    for (int i = 0; i < count && !m_nWindow; ++i)
    {
        int gl = 0, rgba = 0, depth = 0, doubleBuffer = 0;
        glXGetConfig(d, &list[i], GLX_USE_GL, &gl);
        glXGetConfig(d, &list[i], GLX_RGBA, &rgba);
        glXGetConfig(d, &list[i], GLX_DEPTH_SIZE, &depth);
        glXGetConfig(d, &list[i], GLX_DOUBLEBUFFER, &doubleBuffer);
        // A depth of 24 without double buffering fits kLackDoubleBuffer; for kLackDepth only a
        // depth of 0 counts, double buffered or not.
        const bool wanted = lack == kLackDepth ? depth == 0 : depth >= 16 && !doubleBuffer;
        if (!gl || !rgba || list[i].c_class != TrueColor || !wanted)
            continue;
        XSetWindowAttributes set = {};
        // The visual may differ from the root's, so it needs its own colormap and border pixel;
        // inherited ones could end in BadMatch.
        set.colormap = XCreateColormap(d, RootWindow(d, 0), list[i].visual, AllocNone);
        set.background_pixel = 0xFFFFFF;
        set.border_pixel = 0;
        m_nWindow = XCreateWindow(d, RootWindow(d, 0), 10, 10, 160, 120, 0, list[i].depth, InputOutput,
                                  list[i].visual, CWColormap | CWBackPixel | CWBorderPixel, &set);
        XMapWindow(d, m_nWindow);
        XSync(d, False);
    }
    if (list)
        XFree(list);
}

namespace
{
// A connection that GLX used stays open until the process ends: closing it
// unloads the GL driver that glXGetConfig loaded, whose never-freed
// allocations would then read as leaks to the sanitizers.
void DestroyWindow(void* display, unsigned long window, bool usedGlx)
{
    if (!display)
        return;
    Display* d = static_cast<Display*>(display);
    // The id is 0 when the connection opened but no visual matched.
    if (window)
        XDestroyWindow(d, window);
    XSync(d, False);
    if (!usedGlx)
    {
        XCloseDisplay(d);
        return;
    }
    static std::vector<Display*> s_Kept;
    s_Kept.push_back(d);
}
}  // namespace

COwnWindow::~COwnWindow()
{
    DestroyWindow(m_pDisplay, m_nWindow, true);
}

CPlainWindow::CPlainWindow(const std::string& name, int x, int y, int width, int height, unsigned long parent)
    : m_pDisplay(nullptr), m_nWindow(0)
{
    Display* d = XOpenDisplay(name.c_str());
    m_pDisplay = d;
    if (!d)
        return;
    XSetWindowAttributes set = {};
    set.background_pixel = 0x808080;
    // Keeps a window manager from redirecting the map request, so position and stacking stay as
    // asked.
    set.override_redirect = True;
    m_nWindow = XCreateWindow(d, parent ? parent : RootWindow(d, 0), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWBackPixel | CWOverrideRedirect, &set);
    Map();
}

CPlainWindow::~CPlainWindow()
{
    DestroyWindow(m_pDisplay, m_nWindow, false);
}

// Raises the window above its siblings on each call, and returns only once the server has handled
// the request. The connection must be open.
void CPlainWindow::Map()
{
    XMapRaised(static_cast<Display*>(m_pDisplay), m_nWindow);
    XSync(static_cast<Display*>(m_pDisplay), False);
}

void CPlainWindow::Unmap()
{
    XUnmapWindow(static_cast<Display*>(m_pDisplay), m_nWindow);
    XSync(static_cast<Display*>(m_pDisplay), False);
}
