// The Wayland host's event loop: it draws what is due, sleeps in ppoll on
// the display's descriptor until the next deadline or event (the only place
// where the stop signals get through), follows the outputs and surfaces,
// looks at the input, and says why it ended when the connection is lost.
#include "platform/wayland/WaylandHostEngine.h"

#include "platform/common/HostViews.h"
#include "platform/common/Ticker.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CWaylandHost::_Dispatch(double timeout)
{
    while (wl_display_prepare_read(m_pDisplay) != 0)
        if (wl_display_dispatch_pending(m_pDisplay) < 0)
            return false;
    short events = POLLIN;
    if (wl_display_flush(m_pDisplay) < 0)
    {
        if (errno != EAGAIN)
        {
            // A write to a closed socket is not kept as the display's error.
            m_nLostError = errno;
            wl_display_cancel_read(m_pDisplay);
            return false;
        }
        events |= POLLOUT;
    }
    pollfd fd = {wl_display_get_fd(m_pDisplay), events, 0};
    timespec wait = {static_cast<time_t>(timeout), static_cast<long>((timeout - static_cast<long>(timeout)) * 1e9)};
    // The stop signals, blocked elsewhere in the loop, can arrive only here:
    // none is lost between looking at the flag and sleeping.
    const int ready = ppoll(&fd, 1, timeout < 0 ? nullptr : &wait, &m_LoopMask);
    if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)))
    {
        if (wl_display_read_events(m_pDisplay) < 0)
            return false;
    }
    else
        wl_display_cancel_read(m_pDisplay);
    return wl_display_dispatch_pending(m_pDisplay) >= 0;
}

void CWaylandHost::_LookAtInput()
{
    for (const auto& view : m_Views)
        if (view->m_pSurface->CloseRequested())
            m_bQuit = true;
    if (m_bLocker)
        return;
    for (const auto& seat : m_pRegistry->Seats())
    {
        const SSeatInput& input = seat->Input();
        if (m_bFullscreen ? input.m_bKey || input.m_bButton || input.m_bMotion : input.m_bEscape)
            m_bQuit = true;
        // A locker asked for the keyboard: the lock must show, not the
        // saver over it.
        if (m_bFullscreen && input.m_bKeyboardTaken && m_pRegistry->Globals().m_pLayerShell)
        {
            if (DebugViews())
                std::fputs("kestrune: another client's surface asked for the keyboard (a locker); ending\n", stderr);
            m_bQuit = true;
        }
    }
}

int CWaylandHost::Run()
{
    if (DebugViews() && m_dShown > 0)
        std::fputs("kestrune: the surfaces are shown black\n", stderr);
    if (!_Update())
        return 1;

    const sigset_t stops = StopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &m_LoopMask);
    SetStopsDeferred(true);
    m_bLooping = true;
    bool lost = false;
    while (!m_bQuit && !StopRequested())
    {
        m_HeapTrim.Tick(MonotonicTime());
        _DrawDue();
        _FollowShown();
        if (!_Dispatch(_Timeout()))
        {
            lost = true;
            break;
        }
        // Input that came while a scene loaded ends the saver before the
        // next view starts loading.
        _LookAtInput();
        if (m_bQuit)
            break;
        if (!_Update())
        {
            m_bFailed = true;
            break;
        }
    }
    m_bLooping = false;
    sigprocmask(SIG_SETMASK, &m_LoopMask, nullptr);
    if (!lost)
        return m_bFailed ? 1 : 0;
    // A locker ends its backgrounds by closing their socket.
    const int error = wl_display_get_error(m_pDisplay);
    if (error == EPROTO)
    {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(m_pDisplay, &interface, &id);
        std::fprintf(stderr, "kestrune: the Wayland compositor reported protocol error %u on %s %u\n", code,
                     interface ? interface->name : "an object", id);
        return 1;
    }
    if (m_bLocker)
        return 0;
    const int lostError = error ? error : m_nLostError;
    if (lostError == 0 || lostError == EPIPE || lostError == ECONNRESET)
        std::fputs("kestrune: the Wayland compositor closed the connection\n", stderr);
    else
        std::fprintf(stderr, "kestrune: lost the connection to the Wayland compositor: %s\n",
                     std::strerror(lostError));
    return 1;
}
