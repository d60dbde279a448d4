// The idle source of org_kde_kwin_idle: one timeout for the delay on the
// first seat; "idle" and "resumed" are the daemon's idle and input. Sway
// and KWin leave out time that an idle inhibitor (zwp_idle_inhibit, sway's
// inhibit_idle) holds off.
#include "platform/wayland/WaylandIdleBackends.h"
#include "platform/wayland/WaylandIdleClient.h"

#include "idle-client-protocol.h"

namespace
{
// The daemon's opaque SSessionSource is this file's SSource.
struct SSource
{
    CWaylandIdleClient m_Client;
    org_kde_kwin_idle_timeout* m_pTimeout = nullptr;
    SSessionSink m_Sink;
};

SSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SSource*>(source);
}

void OnIdle(void* data, org_kde_kwin_idle_timeout*)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionIdle, "org_kde_kwin_idle_timeout.idle");
}

void OnResumed(void* data, org_kde_kwin_idle_timeout*)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionActive, "org_kde_kwin_idle_timeout.resumed");
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    SSource* s = new SSource;
    s->m_Sink = sink;
    if (!s->m_Client.Connect(&org_kde_kwin_idle_interface, 1, why))
    {
        delete s;
        return nullptr;
    }
    static const org_kde_kwin_idle_timeout_listener listener = {OnIdle, OnResumed};
    s->m_pTimeout = org_kde_kwin_idle_get_idle_timeout(static_cast<org_kde_kwin_idle*>(s->m_Client.Global()),
                                                       s->m_Client.Seat(), static_cast<uint32_t>(idleSeconds) * 1000u);
    org_kde_kwin_idle_timeout_add_listener(s->m_pTimeout, &listener, s);
    wl_display_flush(s->m_Client.Display());
    return reinterpret_cast<SSessionSource*>(s);
}

void Close(SSessionSource* source)
{
    SSource* s = Of(source);
    org_kde_kwin_idle_timeout_release(s->m_pTimeout);
    delete s;
}

int Prepare(SSessionSource* source, pollfd* fds, int max, int&)
{
    return Of(source)->m_Client.Prepare(fds, max);
}

void Dispatch(SSessionSource* source, const pollfd* fds, int count)
{
    SSource* s = Of(source);
    if (!s->m_Client.Dispatch(fds, count))
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionGone, "the Wayland connection closed");
}

const SSessionBackend g_Backend = {"org_kde_kwin_idle", true, Open, Close, Prepare, Dispatch, nullptr, nullptr};
}  // namespace

const SSessionBackend* WaylandKdeIdleBackend()
{
    return &g_Backend;
}
