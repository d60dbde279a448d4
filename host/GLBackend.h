// One small table of operations per platform backend (offscreen EGL, X11/GLX,
// Wayland EGL). Code outside host/ sees only this header, never X11, GLX,
// Wayland or EGL headers.
#pragma once

#include <string>

struct SGLContext;  // a backend's context with its drawable; opaque here

struct SGLContextRequest
{
    int m_nWidth;
    int m_nHeight;
    unsigned long m_nNativeWindow;  // window to draw into, where the backend has windows
    void* m_pNativeDisplay;         // the backend's display connection, where it has one
    int m_nDepthBits = 24;          // offscreen only: 16 or 24 bits of depth
};

struct SGLBackend
{
    const char* m_pName;
    SGLContext* (*Create)(const SGLContextRequest& request);   // null on failure
    void (*Destroy)(SGLContext* context);
    bool (*MakeCurrent)(SGLContext* context);
    void (*ClearCurrent)(SGLContext* context);
    bool (*SetSwapInterval)(SGLContext* context, int interval);
    void (*FlushBuffer)(SGLContext* context);                  // swap, or nothing offscreen
    void (*Update)(SGLContext* context, int width, int height); // the drawable's size changed
    // Visual id for a new window on that screen of the display, 0 when there
    // is none; null for backends without windows.
    unsigned long (*ChooseVisual)(void* nativeDisplay, int screen);
};

// EGL on Mesa's surfaceless platform drawing into a framebuffer object: no
// display needed. Its pixels are read back with glReadPixels.
extern const SGLBackend g_EglOffscreenBackend;
// GLX on an X11 display, drawing into an existing window with that window's
// own visual. m_pNativeDisplay is the Display*, m_nNativeWindow the window.
extern const SGLBackend g_GlxBackend;
// EGL on a Wayland compositor, drawing into a wl_egl_window on the host's
// surface. m_pNativeDisplay is the wl_display*, m_nNativeWindow the
// wl_surface*; the buffer swap never waits (the host paces by frame callbacks).
extern const SGLBackend g_WaylandBackend;
// Whether EGL can draw on that wl_display (opened on first use); when not,
// problem says why in one line, with EGL's error.
bool WaylandEglReady(void* wlDisplay, std::string* problem = nullptr);
