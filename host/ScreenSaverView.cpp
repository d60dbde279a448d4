// The view base: frame, preview flag, animation state and interval.
#include "host/ScreenSaverView.h"

// Keeps a view's frame and flags for the derived views; the animation interval starts at 1/30
// second, about 33 ms, until setAnimationTimeInterval changes it.
ScreenSaverView::ScreenSaverView(const SViewTarget& target)
    : m_Target(target), m_Frame{0, 0, 0, 0}, m_bPreview(false), m_bAnimating(false),
      m_dAnimationTimeInterval(1.0 / 30.0)
{
}

bool ScreenSaverView::initWithFrame(const SRect& frame, bool isPreview)
{
    // On refusal the frame and the preview flag keep their old values.
    if (!m_Target.m_pBackend || frame.width < 1 || frame.height < 1)
        return false;
    m_Frame = frame;
    m_bPreview = isPreview;
    return true;
}

void ScreenSaverView::setFrameSize(double width, double height)
{
    m_Frame.width = width;
    m_Frame.height = height;
}
