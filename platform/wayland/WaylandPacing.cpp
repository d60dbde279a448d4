// The Wayland host's pacing: a view draws when the compositor has answered
// its last frame callback and its interval (slowed down on battery) has
// passed; the loop sleeps until the earliest such deadline.
#include "platform/wayland/WaylandHostEngine.h"

#include "platform/common/HostViews.h"

#include <algorithm>
#include <cstdio>

namespace
{
// With KESTRUNE_DEBUG_VIEWS=1, a frame callback that took longer is told.
const double kReportedPause = 0.5;
}  // namespace

void CWaylandHost::_DrawDue()
{
    for (auto& pointer : m_Views)
    {
        SWaylandView& view = *pointer;
        if (!view.m_pView || view.m_pSurface->FramePending())
            continue;
        if (view.m_dAsked > 0)
        {
            const double waited = view.m_pSurface->FrameDoneTime() - view.m_dAsked;
            if (waited > kReportedPause && DebugViews())
                std::fprintf(stderr, "kestrune: view %d resumed after %.2f s without a frame callback, at %ld frames\n",
                             view.m_nIndex, waited, view.m_nFrames);
            view.m_dAsked = 0;
        }
        const double now = MonotonicTime(), interval = _Interval(view, now);
        // A deadline missed by more than one interval is dropped, not caught up.
        if (view.m_dNext < now - interval)
            view.m_dNext = now;
        if (now < view.m_dNext)
            continue;
        view.m_pSurface->RequestFrame();
        view.m_pView->animateOneFrame();
        ++view.m_nFrames;
        view.m_dAsked = MonotonicTime();
        view.m_dNext += interval;
    }
}

// The view's own interval, slowed down on battery.
double CWaylandHost::_Interval(const SWaylandView& view, double now)
{
    return m_Battery.Interval(view.m_pView->animationTimeInterval(), view.m_pView->Settings().m_nBatteryFrameRate,
                              now);
}

double CWaylandHost::_Timeout() const
{
    // Another view waits to load: events are only read, not waited for.
    if (_WaitingToStart())
        return 0;
    double timeout = -1;
    const double now = MonotonicTime();
    for (const auto& view : m_Views)
        if (view->m_pView && !view->m_pSurface->FramePending())
        {
            const double wait = std::max(0.0, view->m_dNext - now);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
    return timeout;
}
