// COpenGLView: an OpenGL drawing surface with its own context, made through
// one of the platform backends (GLX window or offscreen EGL). Views whose
// contexts can share objects (one EGL display, one X screen) are made to
// share them, and belong to one share group.
#pragma once

#include "host/ScreenSaverView.h"

class CShareGroup;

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

    // The objects this view's context holds in common with others.
    CShareGroup* ShareGroup() const;
    // Whether the context shares its objects with another view's.
    bool SharesObjects() const;

    struct SGroup;  // the contexts of one share group

private:
    COpenGLView(const SGLBackend* backend, SGLContext* context, SGroup* group, int width, int height);

    const SGLBackend* m_pBackend;
    SGLContext* m_pContext;
    SGroup* m_pGroup;
    int m_nWidth;
    int m_nHeight;
};
