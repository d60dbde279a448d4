// Wayland backend: an EGL compatibility context (the scene needs OpenGL 1.x
// with multitexture) on EGL_PLATFORM_WAYLAND_KHR, drawing into a
// wl_egl_window made on the host's wl_surface. m_pNativeDisplay is the
// wl_display*, m_nNativeWindow the wl_surface*.
//
// The buffer swap never waits: the host paces every surface by its own
// wl_surface.frame callbacks, and EGL's wait for a callback (swap interval 1)
// would hold every view of the process while one surface is not shown.
#include "platform/wayland/WaylandBackend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct SGLContext
{
    EGLContext m_Context;
    EGLSurface m_Surface;
    wl_egl_window* m_pWindow;
    bool m_bShared;  // made sharing the objects of the request's m_pShareWith
};

namespace
{
// The one EGL display of the process's one compositor connection. It is
// never terminated: terminating unloads the driver, whose allocations that
// live as long as the process would then read as leaks.
struct SEglDisplay
{
    void* m_pNative = nullptr;
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLConfig m_Config = nullptr;
    std::string m_Problem;  // why EGL cannot draw there, "" when it can
};
SEglDisplay g_Egl;

const char* EglErrorName(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return "an unknown EGL error";
    }
}

std::string Failed(const char* call)
{
    char text[160];
    const EGLint error = eglGetError();
    std::snprintf(text, sizeof(text), "%s failed (%s, 0x%04x)", call, EglErrorName(error), static_cast<unsigned>(error));
    return text;
}

const EGLint kContextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};

// 8 bits a channel and no alpha (XRGB8888: shown by every compositor and
// renderer, and opaque: nothing behind is blended in), else 8 bits with
// alpha, else the first. 10 bits a channel (XRGB2101010, which some renderers
// show as transparent) only with KESTRUNE_WAYLAND_DEEP_COLOR=1.
EGLConfig ChooseConfig(const EGLConfig* configs, EGLint count)
{
    const char* deep = std::getenv("KESTRUNE_WAYLAND_DEEP_COLOR");
    const EGLint bits = deep && std::strcmp(deep, "1") == 0 ? 10 : 8;
    int best = -1, bestRank = 0;
    for (EGLint i = 0; i < count; ++i)
    {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(g_Egl.m_Display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(g_Egl.m_Display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(g_Egl.m_Display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(g_Egl.m_Display, configs[i], EGL_ALPHA_SIZE, &alpha);
        const bool exact = red == bits && green == bits && blue == bits;
        const int rank = exact ? (alpha == 0 ? 2 : 1) : 0;
        if (rank > bestRank)
        {
            best = static_cast<int>(i);
            bestRank = rank;
        }
    }
    return configs[best >= 0 ? best : 0];
}

// Opens the display, picks the config and makes (and drops) one context, so
// that a compositor or driver that refuses is told before any view exists.
std::string OpenDisplay(void* native)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return "EGL has no eglGetPlatformDisplayEXT";
    g_Egl.m_Display = getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, native, nullptr);
    if (g_Egl.m_Display == EGL_NO_DISPLAY)
        return Failed("eglGetPlatformDisplayEXT(EGL_PLATFORM_WAYLAND_KHR)");
    if (!eglInitialize(g_Egl.m_Display, nullptr, nullptr))
        return Failed("eglInitialize");
    if (!eglBindAPI(EGL_OPENGL_API))
        return Failed("eglBindAPI(EGL_OPENGL_API)");
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16,
                                    EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(g_Egl.m_Display, configAttribs, configs, 64, &count))
        return Failed("eglChooseConfig");
    if (count < 1)
        return "EGL offers no OpenGL window config with a depth buffer";
    g_Egl.m_Config = ChooseConfig(configs, count);
    EGLContext probe = eglCreateContext(g_Egl.m_Display, g_Egl.m_Config, EGL_NO_CONTEXT, kContextAttribs);
    if (probe == EGL_NO_CONTEXT)
        return Failed("eglCreateContext(OpenGL compatibility profile)");
    eglDestroyContext(g_Egl.m_Display, probe);
    return "";
}

SGLContext* Create(const SGLContextRequest& request)
{
    wl_surface* surface = reinterpret_cast<wl_surface*>(request.m_nNativeWindow);
    if (!surface || request.m_nWidth <= 0 || request.m_nHeight <= 0 || !WaylandEglReady(request.m_pNativeDisplay))
        return nullptr;
    // Every output's context lives on the one EGL display, so they can share
    // objects; one the driver refuses to share has objects of its own.
    EGLContext context = EGL_NO_CONTEXT;
    if (request.m_pShareWith)
        context = eglCreateContext(g_Egl.m_Display, g_Egl.m_Config, request.m_pShareWith->m_Context, kContextAttribs);
    const bool shared = context != EGL_NO_CONTEXT;
    if (!shared)
        context = eglCreateContext(g_Egl.m_Display, g_Egl.m_Config, EGL_NO_CONTEXT, kContextAttribs);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    wl_egl_window* window = wl_egl_window_create(surface, request.m_nWidth, request.m_nHeight);
    EGLSurface eglSurface =
        window ? eglCreateWindowSurface(g_Egl.m_Display, g_Egl.m_Config,
                                        reinterpret_cast<EGLNativeWindowType>(window), nullptr)
               : EGL_NO_SURFACE;
    if (eglSurface == EGL_NO_SURFACE)
    {
        if (window)
            wl_egl_window_destroy(window);
        eglDestroyContext(g_Egl.m_Display, context);
        return nullptr;
    }
    return new SGLContext{context, eglSurface, window, shared};
}

void Destroy(SGLContext* c)
{
    if (!c)
        return;
    if (eglGetCurrentContext() == c->m_Context)
        eglMakeCurrent(g_Egl.m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(g_Egl.m_Display, c->m_Surface);
    eglDestroyContext(g_Egl.m_Display, c->m_Context);
    wl_egl_window_destroy(c->m_pWindow);
    delete c;
}

bool MakeCurrent(SGLContext* c)
{
    return eglMakeCurrent(g_Egl.m_Display, c->m_Surface, c->m_Surface, c->m_Context) == EGL_TRUE;
}

void ClearCurrent(SGLContext*)
{
    eglMakeCurrent(g_Egl.m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Whatever interval is asked, the swap itself does not wait (see above);
// the host's frame callbacks give the pacing the interval stands for.
bool SetSwapInterval(SGLContext*, int)
{
    return eglSwapInterval(g_Egl.m_Display, 0) == EGL_TRUE;
}

void FlushBuffer(SGLContext* c)
{
    eglSwapBuffers(g_Egl.m_Display, c->m_Surface);
}

// The next swap attaches a buffer of the new size.
void Update(SGLContext* c, int width, int height)
{
    if (width > 0 && height > 0)
        wl_egl_window_resize(c->m_pWindow, width, height, 0, 0);
}

long ShareKey(const SGLContextRequest&)
{
    return 0;
}

bool SharesObjects(SGLContext* c)
{
    return c->m_bShared;
}
}  // namespace

bool WaylandEglReady(void* wlDisplay, std::string* problem)
{
    if (g_Egl.m_pNative != wlDisplay)
    {
        g_Egl.m_pNative = wlDisplay;
        g_Egl.m_Problem = OpenDisplay(wlDisplay);
    }
    if (problem)
        *problem = g_Egl.m_Problem;
    return g_Egl.m_Problem.empty();
}

const SGLBackend g_WaylandBackend = {
    "wayland", Create, Destroy, MakeCurrent, ClearCurrent, SetSwapInterval, FlushBuffer, Update, nullptr,
    ShareKey,  SharesObjects,
};
