// Offscreen rendering: one view, a virtual clock advancing 1/rate s per
// frame from the start time, and every frame or the last one as PNG; with
// sound, what was heard as a WAV beside them.
#include "platform/offscreen/EglOffscreen.h"
#include "platform/offscreen/Render.h"

#include "core/ScreenSaver.h"
#include "core/Time.h"
#include "platform/common/HostViews.h"
#include "platform/offscreen/PngWriter.h"
#include "platform/offscreen/RenderSound.h"
#include "platform/common/Ticker.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace
{
double g_dVirtualTime = 0;

double VirtualTime()
{
    return g_dVirtualTime;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the render's view plays sound: --sound given (renders are silent
// otherwise) and not a preview.
bool RenderPlaysSound(const SOptions& options)
{
    SCONFIG config;
    config.m_bPreview = options.IsPreview();
    options.m_Overrides.Apply(config);
    return SaverPlaysSound(config);
}
}  // namespace

int RunRender(const SOptions& options)
{
    std::string out = options.m_RenderPath;
    const bool toFolder = IsFolder(out) || out.back() == '/';
    if (toFolder)
    {
        while (out.size() > 1 && out.back() == '/')
            out.pop_back();
        if (!IsFolder(out) && mkdir(out.c_str(), 0777) != 0)
        {
            std::fprintf(stderr, "kestrune: cannot make the folder %s\n", out.c_str());
            return 1;
        }
    }

    g_dVirtualTime = options.m_dStartTime;
    SetTimeSource(&VirtualTime);

    // With sound the mix is taken in memory, in step with the virtual clock.
    std::unique_ptr<CRenderSound> sound;
    if (RenderPlaysSound(options))
        sound.reset(new CRenderSound());

    const SViewTarget target = {&g_EglOffscreenBackend, nullptr, 0};
    const SRect frame = {0, 0, static_cast<double>(options.m_nWidth), static_cast<double>(options.m_nHeight)};
    KestruneScreenSaverView* view = MakeView(target, frame, options);
    if (!view)
    {
        SetTimeSource(nullptr);
        return 1;
    }
    view->startAnimation();
    ReportStartedView(0, 0, 0, *view);

    // A stop signal ends the render between frames, so that no file is left
    // half written; what was made so far stays, and the status says it is
    // not all.
    SetStopsDeferred(true);
    int status = 0;
    int frames = 0;
    for (int i = 0; i < options.m_nFrames && status == 0; ++i, ++frames)
    {
        if (StopRequested())
        {
            std::fprintf(stderr, "kestrune: render stopped after %d of %d frames\n", i, options.m_nFrames);
            status = 1;
            break;
        }
        g_dVirtualTime = options.m_dStartTime + (i + 1) / options.m_dFrameRate;
        view->animateOneFrame();
        if (sound)
            sound->AdvanceTo((i + 1) / options.m_dFrameRate);
        if (!toFolder && i + 1 < options.m_nFrames)
            continue;
        std::string path = out;
        if (toFolder)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%06d.png", i + 1);
            path += name;
        }
        if (!WriteFramebufferPng(path, options.m_nWidth, options.m_nHeight))
        {
            std::fprintf(stderr, "kestrune: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    view->stopAnimation();
    ReportStoppedView(0, frames);
    if (sound)
    {
        const std::string path = RenderSoundPath(out, toFolder);
        if (!sound->Write(path))
        {
            std::fprintf(stderr, "kestrune: cannot write %s\n", path.c_str());
            status = 1;
        }
    }
    delete view;
    SetTimeSource(nullptr);
    return status;
}
