// The OpenGL view: forwards every context operation to its backend.
#include "host/OpenGLView.h"

COpenGLView* COpenGLView::Create(const SViewTarget& target, int width, int height)
{
    if (!target.m_pBackend)
        return nullptr;
    SGLContextRequest request = {width, height, target.m_nNativeWindow, target.m_pNativeDisplay};
    SGLContext* context = target.m_pBackend->Create(request);
    if (!context)
        return nullptr;
    return new COpenGLView(target.m_pBackend, context, width, height);
}

COpenGLView::COpenGLView(const SGLBackend* backend, SGLContext* context, int width, int height)
    : m_pBackend(backend), m_pContext(context), m_nWidth(width), m_nHeight(height)
{
}

COpenGLView::~COpenGLView()
{
    m_pBackend->Destroy(m_pContext);
}

void COpenGLView::setFrameSize(double width, double height)
{
    m_nWidth = static_cast<int>(width);
    m_nHeight = static_cast<int>(height);
}

bool COpenGLView::makeCurrentContext()
{
    return m_pBackend->MakeCurrent(m_pContext);
}

void COpenGLView::clearCurrentContext()
{
    m_pBackend->ClearCurrent(m_pContext);
}

bool COpenGLView::setSwapInterval(int interval)
{
    return m_pBackend->SetSwapInterval(m_pContext, interval);
}

void COpenGLView::flushBuffer()
{
    m_pBackend->FlushBuffer(m_pContext);
}

void COpenGLView::update()
{
    m_pBackend->Update(m_pContext, m_nWidth, m_nHeight);
}
