// The Wayland host's views: the outputs that get one, the main one (which
// plays the sound), making a surface per output or the window, starting a
// view once its surface is configured, resizing it, and dropping it with its
// output or when the compositor closes its surface.
#include "platform/wayland/WaylandHostEngine.h"

#include "platform/common/HostViews.h"
#include "platform/common/Ticker.h"
#include "platform/wayland/WaylandBackend.h"

#include <algorithm>
#include <cstdio>

bool CWaylandHost::_Wanted(const SWaylandOutput& output) const
{
    if (!m_bLocker)
        return true;
    // The locker's output by name; should its socket offer a single output
    // under another name, that one.
    size_t present = 0;
    bool named = false;
    for (const auto& o : m_pRegistry->Outputs())
        if (!o->m_bGone)
        {
            ++present;
            named |= o->m_Name == m_LockerOutput;
        }
    return named ? output.m_Name == m_LockerOutput : present == 1;
}

const SWaylandOutput* CWaylandHost::_MainOutput() const
{
    for (const auto& o : m_pRegistry->Outputs())
        if (!o->m_bGone && _IsMain(*o))
            return o.get();
    return nullptr;
}

bool CWaylandHost::_IsMain(const SWaylandOutput& output) const
{
    if (!m_bMainChosen)
        return false;
    return m_pMainOutput ? &output == m_pMainOutput : output.m_Name == m_MainName;
}

// Wayland gives clients no shared coordinates; what the view's frame must
// say is whether it is the main display, whose frame starts at the origin.
// The others lie where the compositor places their outputs, relative to the
// main one, and never on the origin itself (a mirror of the main output).
SRect CWaylandHost::_Frame(const SWaylandView& view) const
{
    const double width = view.m_pSurface->BufferWidth(), height = view.m_pSurface->BufferHeight();
    if (view.m_bMain)
        return SRect{0, 0, width, height};
    const SWaylandOutput* output = view.m_pSurface->Output();
    const SWaylandOutput* main = _MainOutput();
    double x = output ? output->m_nX - (main ? main->m_nX : 0) : width;
    double y = output ? output->m_nY - (main ? main->m_nY : 0) : 0;
    if (x == 0 && y == 0)
        x = width;
    return SRect{x, y, width, height};
}

bool CWaylandHost::_StartView(SWaylandView& view)
{
    CWaylandSurface& surface = *view.m_pSurface;
    surface.TakeChange();
    const SViewTarget target = {&g_WaylandBackend, m_pDisplay, reinterpret_cast<unsigned long>(surface.Surface())};
    view.m_pView = MakeView(target, _Frame(view), m_Options);
    if (!view.m_pView)
        return false;
    view.m_nIndex = m_nNextIndex++;
    // A new context's first frame compiles its shaders, which takes longer
    // than a frame: that is done in an unseen frame here, and the first
    // frame drawn whole waits for a later turn, once the other views have
    // drawn in between.
    view.m_pView->setFramesAtStart(0);
    // A scene takes a while to load; a stop signal meanwhile ends the
    // process at once, as it does before the loop.
    if (m_bLooping)
    {
        SetStopsDeferred(false);
        sigprocmask(SIG_SETMASK, &m_LoopMask, nullptr);
    }
    view.m_pView->startAnimation();
    view.m_pView->drawUnseenFrame();
    if (m_bLooping)
    {
        const sigset_t stops = StopSignalSet();
        sigprocmask(SIG_BLOCK, &stops, nullptr);
        SetStopsDeferred(true);
    }
    view.m_dNext = MonotonicTime();
    ReportStartedView(view.m_nIndex, 0, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(surface.Surface())),
                      *view.m_pView);
    _Report(view, "placed");
    return true;
}

void CWaylandHost::_Report(const SWaylandView& view, const char* what) const
{
    if (!DebugViews())
        return;
    const CWaylandSurface& s = *view.m_pSurface;
    const char* output = s.Output() && !s.Output()->m_Name.empty() ? s.Output()->m_Name.c_str() : "-";
    std::fprintf(stderr, "kestrune: view %d %s: output %s scale %g surface %dx%d buffer %dx%d\n", view.m_nIndex,
                 what, output, s.Scale(), s.Width(), s.Height(), s.BufferWidth(), s.BufferHeight());
}

void CWaylandHost::_DropView(size_t index)
{
    SWaylandView& view = *m_Views[index];
    // The keyboard leaves a surface that goes away.
    m_pRegistry->SetMotionGrace(MonotonicTime() + kMotionGrace);
    if (view.m_pView)
    {
        view.m_pView->stopAnimation();
        ReportStoppedView(view.m_nIndex, view.m_nFrames);
        if (DebugViews())
            std::fprintf(stderr, "kestrune: view %d drew with gaps of at most %.3f s\n", view.m_nIndex,
                         view.m_dLongestGap);
        delete view.m_pView;
    }
    m_Views.erase(m_Views.begin() + static_cast<long>(index));
}

bool CWaylandHost::_Update()
{
    _ForgetGoneOutputs();
    _ChooseMain();
    _AddOutputSurfaces();
    _DropClosedSurfaces();
    _ShowBlack();
    return _StartOrResize();
}

// Outputs that went away take their views with them. When the sound's
// output goes, the sound moves to the first output that stays.
void CWaylandHost::_ForgetGoneOutputs()
{
    const auto& outputs = m_pRegistry->Outputs();
    bool mainGone = false;
    for (size_t i = outputs.size(); i-- > 0;)
    {
        SWaylandOutput* output = outputs[i].get();
        if (!output->m_bGone)
            continue;
        mainGone |= _IsMain(*output);
        for (size_t v = m_Views.size(); v-- > 0;)
            if (m_Views[v]->m_pSurface->Output() == output)
                _DropView(v);
        for (auto& view : m_Views)
            view->m_pSurface->ForgetOutput(output);
        if (m_pMainOutput == output)
            m_pMainOutput = nullptr;
        m_pRegistry->ReleaseOutput(output);
    }
    if (mainGone && m_bFullscreen)
        _MoveMain();
}

// As on X11: the view on the output that now comes first is made again as
// the main display, with the sound. With no output left, the next one to
// come is chosen as at the start.
void CWaylandHost::_MoveMain()
{
    m_bMainChosen = false;
    m_MainName.clear();
    m_pMainOutput = nullptr;
    for (const auto& output : m_pRegistry->Outputs())
    {
        if (output->m_bGone || !output->m_bDone || !_Wanted(*output))
            continue;
        m_MainName = output->m_Name;
        if (m_MainName.empty())
            m_pMainOutput = output.get();
        m_bMainChosen = true;
        for (size_t v = m_Views.size(); v-- > 0;)
            if (m_Views[v]->m_pSurface->Output() == output.get())
                _DropView(v);
        return;
    }
}

// The sound output is chosen at the start: by --sound-output, else the first
// output there is.
void CWaylandHost::_ChooseMain()
{
    const auto& outputs = m_pRegistry->Outputs();
    if (!m_bMainChosen && !m_Options.m_SoundOutput.empty())
    {
        m_MainName = m_Options.m_SoundOutput;
        m_bMainChosen = true;
    }
    if (!m_bMainChosen && !outputs.empty() && outputs.front()->m_bDone)
    {
        m_MainName = outputs.front()->m_Name;
        if (m_MainName.empty())
            m_pMainOutput = outputs.front().get();
        m_bMainChosen = true;
    }
}

// A surface for every output that has none (full screen).
void CWaylandHost::_AddOutputSurfaces()
{
    for (auto& output : m_pRegistry->Outputs())
    {
        if (!m_bFullscreen || !output->m_bDone || output->m_bClosed || !_Wanted(*output))
            continue;
        bool covered = false;
        for (const auto& view : m_Views)
            covered |= view->m_pSurface->Output() == output.get();
        if (covered)
            continue;
        const ESurfaceRole role = !m_pRegistry->Globals().m_pLayerShell ? kRoleFullscreen
                                  : m_bLocker              ? kRoleBackground
                                                           : kRoleOverlay;
        std::unique_ptr<SWaylandView> view(new SWaylandView);
        view->m_pSurface.reset(new CWaylandSurface(m_pRegistry->Globals(), role, output.get(), 0, 0));
        view->m_bMain = _IsMain(*output);
        m_Views.push_back(std::move(view));
        // The new surface may draw the keyboard and the pointer to itself.
        m_pRegistry->SetMotionGrace(MonotonicTime() + kMotionGrace);
    }
}

void CWaylandHost::_DropClosedSurfaces()
{
    for (size_t i = m_Views.size(); i-- > 0;)
    {
        SWaylandView& view = *m_Views[i];
        if (view.m_pSurface->Closed())
        {
            // Not made again before the output changes: the compositor said no.
            if (SWaylandOutput* output = view.m_pSurface->Output())
                output->m_bClosed = true;
            _DropView(i);
        }
    }
}

// Every configured surface is mapped black at once, before any scene loads:
// the outputs go dark together and the saver has the keyboard from then on.
// Pointer motion counts from a grace period after that first moment.
void CWaylandHost::_ShowBlack()
{
    bool shown = false;
    for (auto& view : m_Views)
        shown |= view->m_pSurface->ShowBlack();
    if (!shown)
        return;
    m_pRegistry->SettleFocus();
    wl_display_flush(m_pDisplay);
    if (m_dShown > 0)
        return;
    m_dShown = MonotonicTime();
    m_pRegistry->SetMotionGrace(m_dShown + kMotionGrace);
}

bool CWaylandHost::_WaitingToStart() const
{
    for (const auto& view : m_Views)
        if (!view->m_pView && view->m_pSurface->Configured())
            return true;
    return false;
}

bool CWaylandHost::_MayLoad(const SWaylandView* starting) const
{
    if (MonotonicTime() >= m_dLoaded + kLoadBreath)
        return true;
    for (const auto& view : m_Views)
        if (view->m_pView && view.get() != starting && view->m_dDrawn < m_dLoaded)
            return false;
    return true;
}

// Resizes the views whose surface changed and starts one view whose surface
// is configured: one scene load per turn of the loop, and only once the
// views already running have drawn since the last, so that a frame of
// theirs, and the input, come between two loads.
bool CWaylandHost::_StartOrResize()
{
    bool started = false;
    for (auto& view : m_Views)
    {
        if (!view->m_pSurface->Configured())
            continue;
        if (!view->m_pView)
        {
            if (started || StopRequested() || m_bQuit || !_MayLoad())
                continue;
            if (!_StartView(*view))
                return false;
            started = true;
            m_dLoaded = view->m_dNext;
            // No event was read while the scene loaded: the other views'
            // callbacks are not late for that.
            for (auto& other : m_Views)
                if (other->m_dAsked > 0)
                    other->m_dAsked = std::max(other->m_dAsked, m_dLoaded);
        }
        else if (view->m_pSurface->TakeChange())
        {
            view->m_pView->setFrameSize(view->m_pSurface->BufferWidth(), view->m_pSurface->BufferHeight());
            _Report(*view, "resized");
        }
    }
    return true;
}
