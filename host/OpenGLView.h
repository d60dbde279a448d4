// COpenGLView: an OpenGL drawing surface with its own context, made through
// one of the platform backends (GLX window or offscreen EGL).
#pragma once

#include "host/ScreenSaverView.h"

class COpenGLView
{
public:
    // Null when no context can be made for the target.
    static COpenGLView* Create(const SViewTarget& target, int width, int height);
    ~COpenGLView();
    COpenGLView(const COpenGLView&) = delete;
    COpenGLView& operator=(const COpenGLView&) = delete;

    void setFrameSize(double width, double height);
    int width() const { return m_nWidth; }
    int height() const { return m_nHeight; }

    bool makeCurrentContext();
    void clearCurrentContext();
    bool setSwapInterval(int interval);
    void flushBuffer();  // the buffer swap
    void update();       // tells the context that its drawable changed size

private:
    COpenGLView(const SGLBackend* backend, SGLContext* context, int width, int height);

    const SGLBackend* m_pBackend;
    SGLContext* m_pContext;
    int m_nWidth;
    int m_nHeight;
};
