// ScreenSaverView: the base of every saver view. Holds the frame, the preview
// flag, the animation interval and the running state; the host program
// creates views, starts them, calls animateOneFrame on every tick and stops
// them. A view draws into the target it was made for (backend and window).
#pragma once

#include "host/GLBackend.h"

// A rectangle in the host's global coordinates: the origin is the corner of
// the main display, so a view on the main display has the origin (0, 0).
struct SRect
{
    double x;
    double y;
    double width;
    double height;
};

// Where a view draws: which backend, and the window (or none offscreen).
struct SViewTarget
{
    const SGLBackend* m_pBackend;
    void* m_pNativeDisplay;
    unsigned long m_nNativeWindow;
};

class ScreenSaverView
{
public:
    explicit ScreenSaverView(const SViewTarget& target);
    virtual ~ScreenSaverView() {}
    ScreenSaverView(const ScreenSaverView&) = delete;
    ScreenSaverView& operator=(const ScreenSaverView&) = delete;

    // False when the view cannot be made; the host then deletes it.
    virtual bool initWithFrame(const SRect& frame, bool isPreview);
    virtual void setFrameSize(double width, double height);
    virtual void startAnimation() { m_bAnimating = true; }
    virtual void stopAnimation() { m_bAnimating = false; }
    virtual void animateOneFrame() {}
    virtual void drawRect(const SRect&) {}

    static bool performGammaFade() { return false; }
    virtual bool hasConfigureSheet() const { return false; }

    const SRect& frame() const { return m_Frame; }
    bool isPreview() const { return m_bPreview; }
    bool isAnimating() const { return m_bAnimating; }
    double animationTimeInterval() const { return m_dAnimationTimeInterval; }
    void setAnimationTimeInterval(double seconds) { m_dAnimationTimeInterval = seconds; }
    const SViewTarget& target() const { return m_Target; }

private:
    SViewTarget m_Target;
    SRect m_Frame;
    bool m_bPreview;
    bool m_bAnimating;
    double m_dAnimationTimeInterval;
};
