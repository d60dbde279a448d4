// The X11 host's pacing: which views are drawn at a tick, the tick's
// interval (slower on battery), and the periodic resource report.
#include "platform/x11/X11HostEngine.h"

#include "platform/common/HostViews.h"
#include "sound/SoundLayer.h"

void CX11Host::_DrawFrames()
{
    for (SHostedView& v : m_Views)
    {
        const bool draw = !m_bPoweredOff && v.CanBeSeen();
        if (draw != v.m_bDrawn)
            ReportViewShown(v.m_nIndex, draw, v.m_nFrames);
        v.m_bDrawn = draw;
        if (!draw)
            continue;
        v.m_pView->animateOneFrame();
        ++v.m_nFrames;
    }
    // While nothing of the saver can be seen, the sound pauses too: the
    // mixer then neither works nor wakes the process.
    bool drawn = false;
    for (const SHostedView& v : m_Views)
        drawn = drawn || v.m_bDrawn;
    if (drawn == m_bSoundPaused)
    {
        m_bSoundPaused = !drawn;
        ReportSoundPause(m_bSoundPaused, sndPause(m_bSoundPaused));
    }
}

// The views' own interval (the shortest), slowed down on battery to the
// highest frame rate the views' settings allow there.
double CX11Host::_TickInterval(double now)
{
    double interval = 1.0;
    int batteryFps = 0;
    for (const SHostedView& v : m_Views)
    {
        if (v.m_pView->animationTimeInterval() < interval)
            interval = v.m_pView->animationTimeInterval();
        if (v.m_pView->Settings().m_nBatteryFrameRate > batteryFps)
            batteryFps = v.m_pView->Settings().m_nBatteryFrameRate;
    }
    return m_Battery.Interval(interval, batteryFps, now);
}


void CX11Host::_ReportResources(double seconds)
{
    std::vector<KestruneScreenSaverView*> views;
    for (const SHostedView& v : m_Views)
        views.push_back(v.m_pView);
    ReportResources(seconds, views);
}
