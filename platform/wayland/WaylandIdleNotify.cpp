// The idle source of ext-idle-notify-v1: one notification for the delay on
// the first seat; "idled" and "resumed" are the daemon's idle and input.
// The compositor leaves out time that an idle inhibitor (a video player's
// zwp_idle_inhibit) holds off.
#include "platform/wayland/WaylandIdleBackends.h"
#include "platform/wayland/WaylandIdleClient.h"

#include "ext-idle-notify-v1-client-protocol.h"

namespace
{
// The daemon's opaque SSessionSource is this file's SSource.
struct SSource
{
    CWaylandIdleClient m_Client;
    ext_idle_notification_v1* m_pNotification = nullptr;
    SSessionSink m_Sink;
};

SSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SSource*>(source);
}

void OnIdled(void* data, ext_idle_notification_v1*)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionIdle, "ext_idle_notification_v1.idled");
}

void OnResumed(void* data, ext_idle_notification_v1*)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionActive, "ext_idle_notification_v1.resumed");
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    SSource* s = new SSource;
    s->m_Sink = sink;
    if (!s->m_Client.Connect(&ext_idle_notifier_v1_interface, 1, why))
    {
        delete s;
        return nullptr;
    }
    static const ext_idle_notification_v1_listener listener = {OnIdled, OnResumed};
    s->m_pNotification = ext_idle_notifier_v1_get_idle_notification(
        static_cast<ext_idle_notifier_v1*>(s->m_Client.Global()), static_cast<uint32_t>(idleSeconds) * 1000u,
        s->m_Client.Seat());
    ext_idle_notification_v1_add_listener(s->m_pNotification, &listener, s);
    wl_display_flush(s->m_Client.Display());
    return reinterpret_cast<SSessionSource*>(s);
}

void Close(SSessionSource* source)
{
    SSource* s = Of(source);
    ext_idle_notification_v1_destroy(s->m_pNotification);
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

const SSessionBackend g_Backend = {"ext_idle_notifier_v1", true, Open, Close, Prepare, Dispatch, nullptr, nullptr};
}  // namespace

const SSessionBackend* WaylandIdleNotifyBackend()
{
    return &g_Backend;
}
