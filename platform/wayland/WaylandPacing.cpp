// The Wayland host's pacing: a view draws when the compositor has answered
// its last frame callback and its interval (slowed down on battery) has
// passed; the loop sleeps until the earliest such deadline.
#include "platform/wayland/WaylandHostEngine.h"

#include "platform/common/HostViews.h"
#include "sound/SoundLayer.h"

#include <algorithm>
#include <cstdio>

namespace
{
// With KESTRUNE_DEBUG_VIEWS=1, a frame callback that took longer is told.
const double kReportedPause = 0.5;
// A view whose frame callback has not come for this long is taken as not
// shown (another workspace, an output that is off, a locked screen).
const double kHiddenAfter = 1.0;
}  // namespace

void CWaylandHost::_DrawDue()
{
    for (auto& pointer : m_Views)
    {
        SWaylandView& view = *pointer;
        if (!view.m_pView || view.m_pSurface->FramePending() || _FirstFrameWaits(view))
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
        if (view.m_nFrames == 0 && DebugViews())
            std::fprintf(stderr, "kestrune: view %d drew its first frame\n", view.m_nIndex);
        ++view.m_nFrames;
        view.m_dAsked = MonotonicTime();
        if (view.m_dDrawn > 0)
            view.m_dLongestGap = std::max(view.m_dLongestGap, view.m_dAsked - view.m_dDrawn);
        view.m_dDrawn = view.m_dAsked;
        view.m_dNext += interval;
    }
}

// A view that has just started draws its first whole frame once the views
// already running have drawn since it started (or kLoadBreath has passed).
bool CWaylandHost::_FirstFrameWaits(const SWaylandView& view) const
{
    return view.m_dDrawn <= 0 && !_MayLoad(&view);
}

// The view's own interval, slowed down on battery.
double CWaylandHost::_Interval(const SWaylandView& view, double now)
{
    return m_Battery.Interval(view.m_pView->animationTimeInterval(), view.m_pView->Settings().m_nBatteryFrameRate,
                              now);
}

// The earliest moment at which every started view will have waited
// kHiddenAfter for its frame callback; 0 when one is shown or none runs.
double CWaylandHost::_HiddenFrom() const
{
    double from = 0;
    for (const auto& view : m_Views)
    {
        if (!view->m_pView)
            continue;
        if (view->m_dAsked <= 0 || !view->m_pSurface->FramePending())
            return 0;
        from = std::max(from, view->m_dAsked + kHiddenAfter);
    }
    return from;
}

// While no view of the process is shown the sound is paused: the mixer
// then neither works nor wakes the process. It resumes with the first frame
// callback.
void CWaylandHost::_FollowShown()
{
    const double hiddenFrom = _HiddenFrom();
    const bool hidden = hiddenFrom > 0 && MonotonicTime() >= hiddenFrom;
    if (hidden == m_bSoundPaused)
        return;
    m_bSoundPaused = hidden;
    ReportSoundPause(hidden, sndPause(hidden));
}

double CWaylandHost::_Timeout() const
{
    // Another view waits to load: events are only read, not waited for,
    // once the running views have drawn since the last load.
    const bool waiting = _WaitingToStart();
    if (waiting && _MayLoad())
        return 0;
    double timeout = -1;
    const double now = MonotonicTime();
    if (waiting)
        timeout = std::max(0.0, m_dLoaded + kLoadBreath - now);
    for (const auto& view : m_Views)
        if (view->m_pView && !view->m_pSurface->FramePending())
        {
            const double due = _FirstFrameWaits(*view) ? m_dLoaded + kLoadBreath : view->m_dNext;
            const double wait = std::max(0.0, due - now);
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
    // Waiting for the compositor only: wake once to pause the sound, then
    // sleep until an event comes.
    const double hiddenFrom = _HiddenFrom();
    if (timeout < 0 && hiddenFrom > 0 && !m_bSoundPaused)
        timeout = std::max(0.0, hiddenFrom - now);
    return timeout;
}
