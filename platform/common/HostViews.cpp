// Making views and the optional diagnostic lines.
#include "platform/common/HostViews.h"

#include "core/ScreenSaver.h"
#include "host/GLObjects.h"
#include "host/OpenGLView.h"
#include "resources/ShareGroup.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cstdarg>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace
{
// One diagnostic line in one write, so that a reader of the pipe (the tests)
// never sees half of it.
void SayLine(const char* format, ...)
{
    // Holds 1023 characters and the terminating null; longer text is cut, and its closing newline
    // goes with it.
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length > 0)
    {
        // vsnprintf returns the length the whole text would have had, not what it stored: for a
        // text of 1500 characters it gives 1500, and only the 1023 in the buffer may be written.
        const size_t size = std::min(static_cast<size_t>(length), sizeof(line) - 1);
        ssize_t written = write(STDERR_FILENO, line, size);
        (void)written;
    }
}
}  // namespace

// The caller owns the returned view and deletes it.
KestruneScreenSaverView* MakeView(const SViewTarget& target, const SRect& frame, const SOptions& options)
{
    KestruneScreenSaverView* view = new KestruneScreenSaverView(target);
    // Set before initWithFrame, so that the overrides are already in place while the view
    // initialises.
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

// Only the exact value "1" turns the lines on; unset, empty, "true" or "10" leave them off. The
// environment is read again at each call.
bool DebugViews()
{
    const char* flag = std::getenv("KESTRUNE_DEBUG_VIEWS");
    return flag && std::strcmp(flag, "1") == 0;
}

void ReportStartedView(int index, int screen, unsigned long window, const KestruneScreenSaverView& view)
{
    if (!DebugViews())
        return;
    const SCONFIG& s = view.Settings();
    const bool sound = SaverPlaysSound(s);
    const SRect& f = view.frame();
    SayLine("kestrune: view %d started: screen %d window 0x%lx frame %g,%g %gx%g preview %d main %d "
            "sound %d volume %d\n",
            index, screen, window, f.x, f.y, f.width, f.height, s.m_bPreview ? 1 : 0, s.m_bMainScreen ? 1 : 0,
            sound ? 1 : 0, s.m_nSoundVolume);
}

void ReportStoppedView(int index, long frames)
{
    if (DebugViews())
        SayLine("kestrune: view %d stopped after %ld frames\n", index, frames);
}

void ReportViewShown(int index, bool shown, long frames)
{
    if (DebugViews())
        SayLine("kestrune: view %d %s after %ld frames\n", index, shown ? "shown" : "hidden", frames);
}

// With paused false the line says "not paused" whichever way hidden goes; otherwise hidden chooses
// between "paused" and "resumed".
void ReportSoundPause(bool hidden, bool paused)
{
    if (DebugViews())
        std::fprintf(stderr, "kestrune: %s, sound %s\n", hidden ? "no view is shown" : "a view is shown again",
                     !paused ? "not paused" : hidden ? "paused" : "resumed");
}

// The interval is in seconds and must not be 0, as its inverse is printed: 0.05 gives 20 frames a
// second.
void ReportPowerChange(bool onBattery, double interval)
{
    if (DebugViews())
        SayLine("kestrune: on %s, %g frames a second\n", onBattery ? "battery" : "mains power", 1.0 / interval);
}

// atof gives 0 for text that is no number, so unset, "abc" and "-5" all mean no report, while
// "0.5" asks for one every half second.
double DebugResourcesPeriod()
{
    const char* period = std::getenv("KESTRUNE_DEBUG_RESOURCES");
    const double seconds = period ? std::atof(period) : 0.0;
    return seconds > 0 ? seconds : 0.0;
}

// Afterwards the last view's context is still current, so a caller that draws with another one has
// to make that current first.
void ReportResources(double seconds, const std::vector<KestruneScreenSaverView*>& views)
{
    long rss = 0, anon = 0, file = 0, shmem = 0;
    std::ifstream status("/proc/self/status");
    std::string word;
    // Goes word by word: the number follows its label, and the unit after it matches no label and
    // is skipped. A label that never appears leaves its 0.
    while (status >> word)
    {
        long* field = word == "VmRSS:" ? &rss : word == "RssAnon:" ? &anon : word == "RssFile:" ? &file
                    : word == "RssShmem:" ? &shmem : nullptr;
        if (field)
            status >> *field;
    }
    // These counts are in bytes, hence the division by 1024 below.
    const struct mallinfo2 heap = mallinfo2();
    std::string line = "kestrune: resources at " + std::to_string(static_cast<long>(seconds)) + " s: rss " +
                       std::to_string(rss) + " anon " + std::to_string(anon) + " file " + std::to_string(file) +
                       " shmem " + std::to_string(shmem) + " KiB; heap used " +
                       std::to_string(heap.uordblks / 1024) + " free " + std::to_string(heap.fordblks / 1024) +
                       " mmapped " + std::to_string(heap.hblkhd / 1024) + " KiB";
    for (size_t i = 0; i < views.size(); ++i)
    {
        views[i]->GLView()->makeCurrentContext();
        const std::vector<CShareGroup*>& groups = CShareGroup::Groups();
        // The group's position in the list, from 0; a group that isn't listed gets the list's
        // size.
        const long group = std::find(groups.begin(), groups.end(), views[i]->GLView()->ShareGroup()) - groups.begin();
        line += "; view " + std::to_string(i) + " textures " + std::to_string(LiveTextures()) + " buffers " +
                std::to_string(LiveBuffers()) + " group " + std::to_string(group);
    }
    line += '\n';
    // Written directly because the line grows with the number of views, and SayLine would cut it
    // at 1023 characters.
    ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    (void)written;
}
