// X11/GLX backend: a context made from the target window's own visual, so
// that it fits windows made by others (XScreenSaver's, a settings preview).
// A window whose visual lacks a depth buffer or double buffering (or OpenGL
// altogether) gets a child window of a suitable visual covering it, and the
// context draws there; without such a visual the window is used as it is
// and stderr says what is missing.
#include "platform/x11/GlxBackend.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

struct SGLContext
{
    Display* m_pDisplay;
    Window m_nWindow;  // where the context draws: the target, or our child of it
    int m_nScreen;
    GLXContext m_Context;
    bool m_bDoubleBuffer;
    Window m_nChild;  // 0 when drawing into the target itself
    Colormap m_nChildColormap;
    bool m_bShared;   // made sharing the objects of the request's m_pShareWith
};

namespace
{
// True when the space-separated list holds exactly this name (a mere prefix
// such as "GLX_EXT_swap_control_tear" does not count).
bool HasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; *p;)
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        if (static_cast<size_t>(end - p) == length && std::strncmp(p, name, length) == 0)
            return true;
        p = end;
    }
    return false;
}

int ConfigValue(Display* display, XVisualInfo* info, int attribute)
{
    int value = 0;
    if (glXGetConfig(display, info, attribute, &value) != 0)
        return 0;
    return value;
}

unsigned long ChooseVisual(void* nativeDisplay, int screen);

// What the visual lacks for the scene, "" when nothing.
std::string MissingFeatures(Display* display, XVisualInfo* info)
{
    if (!ConfigValue(display, info, GLX_USE_GL) || !ConfigValue(display, info, GLX_RGBA))
        return "OpenGL RGBA rendering";
    std::string missing;
    if (ConfigValue(display, info, GLX_DEPTH_SIZE) < 16)
        missing = "a depth buffer";
    if (!ConfigValue(display, info, GLX_DOUBLEBUFFER))
        missing += std::string(missing.empty() ? "" : " and ") + "double buffering";
    return missing;
}

XVisualInfo* VisualInfo(Display* display, unsigned long visualId, int screen)
{
    XVisualInfo pattern;
    std::memset(&pattern, 0, sizeof(pattern));
    pattern.visualid = visualId;
    pattern.screen = screen;
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &count);
    if (info && count < 1)
    {
        XFree(info);
        return nullptr;
    }
    return info;
}

// A child covering the parent, with the visual's own colormap; input and
// everything else stays with the parent.
Window MakeChild(Display* display, Window parent, const XWindowAttributes& attributes, XVisualInfo* info,
                 Colormap& colormap)
{
    colormap = XCreateColormap(display, RootWindow(display, info->screen), info->visual, AllocNone);
    XSetWindowAttributes set = {};
    set.colormap = colormap;
    set.background_pixel = BlackPixel(display, info->screen);
    set.border_pixel = 0;
    Window child = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height), 0, info->depth, InputOutput,
                                 info->visual, CWColormap | CWBackPixel | CWBorderPixel, &set);
    XMapWindow(display, child);
    XSync(display, False);
    return child;
}

SGLContext* Create(const SGLContextRequest& request)
{
    Display* display = static_cast<Display*>(request.m_pNativeDisplay);
    if (!display || !request.m_nNativeWindow)
        return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, request.m_nNativeWindow, &attributes))
        return nullptr;
    const int screen = XScreenNumberOfScreen(attributes.screen);
    XVisualInfo* info = VisualInfo(display, XVisualIDFromVisual(attributes.visual), screen);
    if (!info)
        return nullptr;

    Window target = request.m_nNativeWindow, child = 0;
    Colormap colormap = 0;
    const std::string missing = MissingFeatures(display, info);
    if (!missing.empty())
    {
        XVisualInfo* better = nullptr;
        if (const unsigned long id = ChooseVisual(display, screen))
            better = VisualInfo(display, id, screen);
        if (better)
        {
            XFree(info);
            info = better;
            child = target = MakeChild(display, request.m_nNativeWindow, attributes, info, colormap);
        }
        else if (!ConfigValue(display, info, GLX_USE_GL) || !ConfigValue(display, info, GLX_RGBA))
        {
            std::fprintf(stderr, "kestrune: window 0x%lx has no visual for OpenGL RGBA rendering\n",
                         request.m_nNativeWindow);
            XFree(info);
            return nullptr;
        }
        else
            std::fprintf(stderr, "kestrune: the visual of window 0x%lx has no %s, and the screen offers none "
                                 "with both; drawing without\n",
                         request.m_nNativeWindow, missing.c_str());
    }
    const bool doubleBuffer = ConfigValue(display, info, GLX_DOUBLEBUFFER) != 0;
    // Share lists work between contexts of one screen; where the server or
    // driver refuses, the context has objects of its own.
    const SGLContext* share = request.m_pShareWith;
    GLXContext context = nullptr;
    if (share && share->m_pDisplay == display && share->m_nScreen == screen)
        context = glXCreateContext(display, info, share->m_Context, True);
    const bool shared = context != nullptr;
    if (!context)
        context = glXCreateContext(display, info, nullptr, True);
    XFree(info);
    if (!context)
    {
        if (child)
        {
            XDestroyWindow(display, child);
            XFreeColormap(display, colormap);
        }
        return nullptr;
    }
    return new SGLContext{display, target, screen, context, doubleBuffer, child, colormap, shared};
}

void Destroy(SGLContext* c)
{
    if (!c)
        return;
    if (glXGetCurrentContext() == c->m_Context)
        glXMakeCurrent(c->m_pDisplay, None, nullptr);
    glXDestroyContext(c->m_pDisplay, c->m_Context);
    if (c->m_nChild)
    {
        XDestroyWindow(c->m_pDisplay, c->m_nChild);
        XFreeColormap(c->m_pDisplay, c->m_nChildColormap);
    }
    delete c;
}

bool MakeCurrent(SGLContext* c)
{
    return glXMakeCurrent(c->m_pDisplay, c->m_nWindow, c->m_Context) == True;
}

void ClearCurrent(SGLContext* c)
{
    glXMakeCurrent(c->m_pDisplay, None, nullptr);
}

// Only an extension that the screen lists by its exact name is used: on some
// servers an entry point exists without the extension and crashes when called.
bool SetSwapInterval(SGLContext* c, int interval)
{
    const char* list = glXQueryExtensionsString(c->m_pDisplay, c->m_nScreen);
    if (HasExtension(list, "GLX_EXT_swap_control"))
    {
        auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (swapInterval)
        {
            swapInterval(c->m_pDisplay, c->m_nWindow, interval);
            return true;
        }
    }
    if (HasExtension(list, "GLX_MESA_swap_control"))
    {
        auto swapInterval = reinterpret_cast<int (*)(unsigned int)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        if (swapInterval)
            return swapInterval(static_cast<unsigned int>(interval)) == 0;
    }
    if (interval > 0 && HasExtension(list, "GLX_SGI_swap_control"))
    {
        auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (swapInterval)
            return swapInterval(interval) == 0;
    }
    return false;
}

void FlushBuffer(SGLContext* c)
{
    if (c->m_bDoubleBuffer)
        glXSwapBuffers(c->m_pDisplay, c->m_nWindow);
    else
        glFlush();
}

void Update(SGLContext* c, int width, int height)
{
    // A window's drawable follows its size by itself; our child must be
    // told the parent's new size.
    if (c->m_nChild && width > 0 && height > 0)
        XResizeWindow(c->m_pDisplay, c->m_nChild, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// The screen of the target window: share lists do not cross screens.
long ShareKey(const SGLContextRequest& request)
{
    Display* display = static_cast<Display*>(request.m_pNativeDisplay);
    XWindowAttributes attributes;
    if (!display || !request.m_nNativeWindow || !XGetWindowAttributes(display, request.m_nNativeWindow, &attributes))
        return -1;
    return XScreenNumberOfScreen(attributes.screen);
}

bool SharesObjects(SGLContext* c)
{
    return c->m_bShared;
}

unsigned long ChooseVisual(void* nativeDisplay, int screen)
{
    Display* display = static_cast<Display*>(nativeDisplay);
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_DEPTH_SIZE, 16, GLX_RED_SIZE, 1,
                        GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    XVisualInfo* info = glXChooseVisual(display, screen, attributes);
    if (!info)
        return 0;
    const unsigned long id = info->visualid;
    XFree(info);
    return id;
}
}  // namespace

const SGLBackend g_GlxBackend = {
    "glx", Create,  Destroy,  MakeCurrent,  ClearCurrent, SetSwapInterval, FlushBuffer, Update, ChooseVisual,
    ShareKey, SharesObjects,
};
