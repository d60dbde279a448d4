// Making views and the optional diagnostic lines.
#include "host/HostViews.h"

#include "core/ScreenSaver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds a view in the order its settings need and prints diagnostic lines about it on request.
// The overrides are handed over before any start, because startAnimation applies them; the delay
// follows initWithFrame, which sets its own period of 1/30 s. It is in microseconds, so 20000
// gives 0.02 s, and a negative one keeps the default. The caller owns the returned view.
KestruneScreenSaverView* MakeView(const SViewTarget& target, const SRect& frame, const SOptions& options)
{
    KestruneScreenSaverView* view = new KestruneScreenSaverView(target);
    view->setSettingOverrides(&options.m_Overrides);
    if (!view->initWithFrame(frame, options.IsPreview()))
    {
        delete view;
        return nullptr;
    }
    // -delay sets the frame period (XScreenSaver's way to cap the load).
    if (options.m_nDelay >= 0)
        view->setAnimationTimeInterval(options.m_nDelay / 1e6);
    view->setShowFps(options.m_bShowFps);
    return view;
}

bool DebugViews()
{
    const char* flag = std::getenv("KESTRUNE_DEBUG_VIEWS");
    // Only the exact value "1" turns the lines on; "0" or "yes" does not.
    return flag && std::strcmp(flag, "1") == 0;
}

void ReportStartedView(int index, int screen, unsigned long window, const KestruneScreenSaverView& view)
{
    if (!DebugViews())
        return;
    // startAnimation fills in these settings, so the report is meaningful only after it.
    const SCONFIG& s = view.Settings();
    const bool sound = SaverPlaysSound(s);
    const SRect& f = view.frame();
    std::fprintf(stderr,
                 "kestrune: view %d started: screen %d window 0x%lx frame %g,%g %gx%g preview %d main %d "
                 "sound %d volume %d\n",
                 index, screen, window, f.x, f.y, f.width, f.height, s.m_bPreview ? 1 : 0,
                 s.m_bMainScreen ? 1 : 0, sound ? 1 : 0, s.m_nSoundVolume);
}

void ReportStoppedView(int index, long frames)
{
    if (DebugViews())
        std::fprintf(stderr, "kestrune: view %d stopped after %ld frames\n", index, frames);
}
