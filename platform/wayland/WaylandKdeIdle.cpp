// The idle source of org_kde_kwin_idle: one timeout for the delay on the
// first seat; "idle" and "resumed" are the daemon's idle and input. Sway
// and KWin leave out time that an idle inhibitor (zwp_idle_inhibit, sway's
// inhibit_idle) holds off.
#include "platform/wayland/WaylandIdleBackends.h"
#include "platform/wayland/WaylandIdleSource.h"

#include "idle-client-protocol.h"

namespace
{
void OnIdle(void* data, org_kde_kwin_idle_timeout*)
{
    ReportIdleEvent(data, kSessionIdle, "org_kde_kwin_idle_timeout.idle");
}

void OnResumed(void* data, org_kde_kwin_idle_timeout*)
{
    ReportIdleEvent(data, kSessionActive, "org_kde_kwin_idle_timeout.resumed");
}

void Release(wl_proxy* timeout)
{
    org_kde_kwin_idle_timeout_release(reinterpret_cast<org_kde_kwin_idle_timeout*>(timeout));
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    SWaylandIdleSource* s = ConnectIdleSource(&org_kde_kwin_idle_interface, sink, why);
    if (!s)
        return nullptr;
    static const org_kde_kwin_idle_timeout_listener listener = {OnIdle, OnResumed};
    org_kde_kwin_idle_timeout* timeout = org_kde_kwin_idle_get_idle_timeout(
        static_cast<org_kde_kwin_idle*>(s->m_Client.Global()), s->m_Client.Seat(),
        static_cast<uint32_t>(idleSeconds) * 1000u);
    org_kde_kwin_idle_timeout_add_listener(timeout, &listener, s);
    s->m_pTimeout = reinterpret_cast<wl_proxy*>(timeout);
    s->m_pRelease = Release;
    wl_display_flush(s->m_Client.Display());
    return reinterpret_cast<SSessionSource*>(s);
}

const SSessionBackend g_Backend = {"org_kde_kwin_idle", true, Open, CloseIdleSource, PrepareIdleSource,
                                   DispatchIdleSource, nullptr, nullptr};
}  // namespace

const SSessionBackend* WaylandKdeIdleBackend()
{
    return &g_Backend;
}
