// One small table of operations per platform backend. Each platform's folder
// defines its own table (platform/offscreen, platform/x11, platform/wayland);
// a view sees only this header, never X11, GLX, Wayland or EGL headers.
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
    // A context of the same backend whose objects (textures, buffers) the
    // new one should share, or null.
    SGLContext* m_pShareWith = nullptr;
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
    // Contexts made for requests with equal keys (and the same native
    // display) can share objects; -1 when this one cannot share. Null for
    // backends that never share.
    long (*ShareKey)(const SGLContextRequest& request);
    // Whether the context was made sharing the objects of its request's
    // m_pShareWith (false when the platform refused and it has its own).
    bool (*SharesObjects)(SGLContext* context);
};
