// X11/GLX backend: a context made from the target window's own visual, so
// that it fits windows made by others (XScreenSaver's, a settings preview).
#include "host/GLBackend.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

// Draws into a window that someone else made and still owns. Create reads the window's visual and
// builds a matching context; the other operations work on the SGLContext it returns, which Destroy
// frees together with the GLX context but not the window or the display connection. For a window
// still to be made, ChooseVisual supplies a suitable visual beforehand. Callers reach these
// functions through the table at the end.
struct SGLContext
{
    Display* m_pDisplay;
    Window m_nWindow;
    int m_nScreen;
    GLXContext m_Context;
    bool m_bDoubleBuffer;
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
        // The length test comes first, so neither a longer name with the same start nor a shorter
        // one matches.
        if (static_cast<size_t>(end - p) == length && std::strncmp(p, name, length) == 0)
            return true;
        p = end;
    }
    return false;
}

// glXGetConfig returns 0 on success; a failed query reads as 0, which the callers take as "not
// supported".
int ConfigValue(Display* display, XVisualInfo* info, int attribute)
{
    int value = 0;
    if (glXGetConfig(display, info, attribute, &value) != 0)
        return 0;
    return value;
}

SGLContext* Create(const SGLContextRequest& request)
{
    Display* display = static_cast<Display*>(request.m_pNativeDisplay);
    if (!display || !request.m_nNativeWindow)
        return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, request.m_nNativeWindow, &attributes))
        return nullptr;

    XVisualInfo pattern;
    std::memset(&pattern, 0, sizeof(pattern));
    // A GLX context can be bound only to a drawable with a compatible visual, so the visual comes
    // from the window itself. The ID and screen together identify one entry.
    pattern.visualid = XVisualIDFromVisual(attributes.visual);
    pattern.screen = XScreenNumberOfScreen(attributes.screen);
    int count = 0;
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &pattern, &count);
    if (!info || count < 1)
        return nullptr;
    // The visual must support OpenGL and RGBA colour; a colour-index visual is refused.
    if (!ConfigValue(display, info, GLX_USE_GL) || !ConfigValue(display, info, GLX_RGBA))
    {
        XFree(info);
        return nullptr;
    }
    const bool doubleBuffer = ConfigValue(display, info, GLX_DOUBLEBUFFER) != 0;
    // The null share list gives the context its own textures and buffers, whatever the request's
    // m_pShareWith says. True asks for direct rendering where possible.
    GLXContext context = glXCreateContext(display, info, nullptr, True);
    XFree(info);
    if (!context)
        return nullptr;
    return new SGLContext{display, request.m_nNativeWindow, pattern.screen, context, doubleBuffer};
}

void Destroy(SGLContext* c)
{
    if (!c)
        return;
    // GLX puts off destroying a context that is still current, so it is released first. Another
    // context that is current stays so.
    if (glXGetCurrentContext() == c->m_Context)
        glXMakeCurrent(c->m_pDisplay, None, nullptr);
    glXDestroyContext(c->m_pDisplay, c->m_Context);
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
    // The extensions are tried in the order EXT, MESA, SGI; when an entry point cannot be found,
    // the next one gets its turn. EXT names the window, while MESA and SGI act on the current
    // context, so MakeCurrent has to come first.
    const char* list = glXQueryExtensionsString(c->m_pDisplay, c->m_nScreen);
    if (HasExtension(list, "GLX_EXT_swap_control"))
    {
        auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (swapInterval)
        {
            // The EXT call returns no status, so true means only that the request was made.
            swapInterval(c->m_pDisplay, c->m_nWindow, interval);
            return true;
        }
    }
    if (HasExtension(list, "GLX_MESA_swap_control"))
    {
        auto swapInterval = reinterpret_cast<int (*)(unsigned int)>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        // MESA and SGI return 0 for success, hence the comparison.
        if (swapInterval)
            return swapInterval(static_cast<unsigned int>(interval)) == 0;
    }
    // The SGI extension rejects an interval of 0, so it cannot turn synchronisation off; such a
    // request ends in false here.
    if (interval > 0 && HasExtension(list, "GLX_SGI_swap_control"))
    {
        auto swapInterval = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalSGI")));
        if (swapInterval)
            return swapInterval(interval) == 0;
    }
    return false;
}

// A single-buffered window has nothing to swap; flushing sends the pending commands to it.
void FlushBuffer(SGLContext* c)
{
    if (c->m_bDoubleBuffer)
        glXSwapBuffers(c->m_pDisplay, c->m_nWindow);
    else
        glFlush();
}

void Update(SGLContext*, int, int)
{
    // The window's drawable follows its size by itself.
}

unsigned long ChooseVisual(void* nativeDisplay, int screen)
{
    Display* display = static_cast<Display*>(nativeDisplay);
    // GLX_RGBA and GLX_DOUBLEBUFFER are flags without a value; the sizes are minimums, so 16
    // accepts a 24-bit depth buffer too. None ends the list.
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

// The table stops before ShareKey and SharesObjects, which are therefore null: this backend never
// shares objects.
const SGLBackend g_GlxBackend = {
    "glx", Create, Destroy, MakeCurrent, ClearCurrent, SetSwapInterval, FlushBuffer, Update, ChooseVisual,
};
