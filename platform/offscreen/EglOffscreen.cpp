// Offscreen backend: an EGL compatibility context on Mesa's surfaceless
// platform, drawing into a framebuffer object with colour and depth (24 bits,
// or 16 where the request asks for them).
#include "platform/offscreen/EglOffscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

// Renders without a window: an EGL context is made current with no surface, and drawing goes to a
// framebuffer object backed by two renderbuffers. Create opens the display, makes the context,
// loads the framebuffer entry points and allocates storage, passing its failures after the context
// exists through Destroy. MakeCurrent binds both context and framebuffer, so it has to run before
// drawing if another context was current. Update replaces the storage in place. The functions are
// reached through the backend table at the end, and the contexts use one common table of entry
// points.
struct SGLContext
{
    EGLDisplay m_Display;
    EGLContext m_Context;
    int m_nWidth;
    int m_nHeight;
    // Kept from the request so that Update reallocates depth storage of the same precision.
    int m_nDepthBits;
    GLuint m_nFramebuffer;
    GLuint m_nColor;
    GLuint m_nDepth;
    bool m_bShared;  // made sharing the objects of the request's m_pShareWith
};

namespace
{
struct SFboProcs
{
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
};

// Looks up the framebuffer calls by name and reports false if a pointer is null. Create runs it
// again for each context, which simply refills the same table.
bool LoadFboProcs(SFboProcs& p)
{
    p.GenFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)eglGetProcAddress("glGenFramebuffers");
    p.DeleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)eglGetProcAddress("glDeleteFramebuffers");
    p.BindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)eglGetProcAddress("glBindFramebuffer");
    p.GenRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)eglGetProcAddress("glGenRenderbuffers");
    p.DeleteRenderbuffers = (PFNGLDELETERENDERBUFFERSPROC)eglGetProcAddress("glDeleteRenderbuffers");
    p.BindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)eglGetProcAddress("glBindRenderbuffer");
    p.RenderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)eglGetProcAddress("glRenderbufferStorage");
    p.FramebufferRenderbuffer =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)eglGetProcAddress("glFramebufferRenderbuffer");
    p.CheckFramebufferStatus =
        (PFNGLCHECKFRAMEBUFFERSTATUSPROC)eglGetProcAddress("glCheckFramebufferStatus");
    return p.GenFramebuffers && p.DeleteFramebuffers && p.BindFramebuffer && p.GenRenderbuffers &&
           p.DeleteRenderbuffers && p.BindRenderbuffer && p.RenderbufferStorage &&
           p.FramebufferRenderbuffer && p.CheckFramebufferStatus;
}

// One table serves all contexts, since EGL's function pointers do not depend on which context is
// current. It stays zeroed until Create first fills it.
SFboProcs g_Fbo;

EGLDisplay OpenSurfacelessDisplay()
{
    auto getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // EGL hands back the same display for the same platform arguments, and initializing it again
    // has no further effect, so this can run once per context.
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

// (Re)creates the framebuffer's storage at the context's size. The context
// must be current.
bool AllocateFramebuffer(SGLContext* c)
{
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, c->m_nColor);
    g_Fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c->m_nWidth, c->m_nHeight);
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, c->m_nDepth);
    // Exactly 16 selects 16-bit depth; any other value, including the 0 a caller passes when it
    // has no preference, gets 24 bits.
    g_Fbo.RenderbufferStorage(GL_RENDERBUFFER, c->m_nDepthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                              c->m_nWidth, c->m_nHeight);
    g_Fbo.BindRenderbuffer(GL_RENDERBUFFER, 0);
    // The framebuffer is left bound on return, so drawing after Create or Update lands in it.
    g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, c->m_nFramebuffer);
    g_Fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->m_nColor);
    g_Fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->m_nDepth);
    // Storage that could not be allocated on creation, for instance at a size above the driver's
    // limit, shows up here as an incomplete framebuffer.
    return g_Fbo.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Destroy(SGLContext* c);

SGLContext* Create(const SGLContextRequest& request)
{
    if (request.m_nWidth <= 0 || request.m_nHeight <= 0)
        return nullptr;
    EGLDisplay display = OpenSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // EGL_SURFACE_TYPE defaults to requiring window support, which a surfaceless display need not
    // offer; the explicit 0 lifts that requirement.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be tested before
    // config is read.
    if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(display, configAttribs, &config, 1, &count) ||
        count < 1)
        return nullptr;
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    // Contexts of the one surfaceless display share objects when asked to;
    // one that cannot has objects of its own.
    EGLContext context = EGL_NO_CONTEXT;
    const SGLContext* share = request.m_pShareWith;
    // EGL can share objects only between contexts of the same display, hence the comparison before
    // trying.
    if (share && share->m_Display == display)
        context = eglCreateContext(display, config, share->m_Context, contextAttribs);
    // Recorded before the fallback below, so a context made without sharing is not reported as
    // shared by SharesObjects.
    const bool shared = context != EGL_NO_CONTEXT;
    if (!shared)
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return nullptr;

    // The object names start at 0, which the GL delete calls ignore, so Destroy can be given a
    // context whose framebuffer was never generated.
    SGLContext* c = new SGLContext{display,        context, request.m_nWidth, request.m_nHeight,
                                   request.m_nDepthBits, 0,  0, 0, shared};
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) || !LoadFboProcs(g_Fbo))
    {
        Destroy(c);
        return nullptr;
    }
    g_Fbo.GenFramebuffers(1, &c->m_nFramebuffer);
    g_Fbo.GenRenderbuffers(1, &c->m_nColor);
    g_Fbo.GenRenderbuffers(1, &c->m_nDepth);
    if (!AllocateFramebuffer(c))
    {
        Destroy(c);
        return nullptr;
    }
    // GL takes its initial viewport from the first surface a context is bound to. There is none
    // here, so it is set by hand.
    glViewport(0, 0, c->m_nWidth, c->m_nHeight);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return c;
}

void Destroy(SGLContext* c)
{
    if (!c)
        return;
    // Object deletion acts on the current context, and framebuffer objects are never shared
    // between contexts, so this one must be current first.
    if (eglMakeCurrent(c->m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->m_Context) && g_Fbo.DeleteFramebuffers)
    {
        g_Fbo.DeleteFramebuffers(1, &c->m_nFramebuffer);
        g_Fbo.DeleteRenderbuffers(1, &c->m_nColor);
        g_Fbo.DeleteRenderbuffers(1, &c->m_nDepth);
    }
    // A context that is still current is merely marked for destruction, so it is released first.
    // Afterwards the thread has no current context, and a caller with another one must make it
    // current again.
    eglMakeCurrent(c->m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(c->m_Display, c->m_Context);
    delete c;
}

bool MakeCurrent(SGLContext* c)
{
    if (!eglMakeCurrent(c->m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->m_Context))
        return false;
    // There is no window behind framebuffer 0, so the object is bound again in case other code
    // changed the binding.
    g_Fbo.BindFramebuffer(GL_FRAMEBUFFER, c->m_nFramebuffer);
    return true;
}

void ClearCurrent(SGLContext* c)
{
    eglMakeCurrent(c->m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool SetSwapInterval(SGLContext*, int)
{
    return true;  // nothing is presented, so there is nothing to pace
}

void FlushBuffer(SGLContext*)
{
    // With no swap to hand over the frame, this waits until the drawing issued so far is complete.
    glFinish();
}

long ShareKey(const SGLContextRequest&)
{
    return 0;
}

bool SharesObjects(SGLContext* c)
{
    return c->m_bShared;
}

void Update(SGLContext* c, int width, int height)
{
    // An empty or unchanged size returns early and keeps the pixels. A real change gives the
    // renderbuffers new storage with undefined contents, so the scene must be redrawn, and it
    // leaves this context current.
    if (width <= 0 || height <= 0 || (width == c->m_nWidth && height == c->m_nHeight))
        return;
    c->m_nWidth = width;
    c->m_nHeight = height;
    if (MakeCurrent(c))
        AllocateFramebuffer(c);
}
}  // namespace

// Entries are matched by position, so their order has to follow the members of SGLBackend.
const SGLBackend g_EglOffscreenBackend = {
    "offscreen", Create, Destroy, MakeCurrent, ClearCurrent, SetSwapInterval, FlushBuffer, Update, nullptr,
    ShareKey,    SharesObjects,
};
