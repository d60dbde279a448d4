// The idle source of ext-idle-notify-v1: one notification for the delay on
// the first seat; "idled" and "resumed" are the daemon's idle and input.
// The compositor leaves out time that an idle inhibitor (a video player's
// zwp_idle_inhibit) holds off.
#include "platform/wayland/WaylandIdleBackends.h"
#include "platform/wayland/WaylandIdleSource.h"

#include "ext-idle-notify-v1-client-protocol.h"

namespace
{
void OnIdled(void* data, ext_idle_notification_v1*)
{
    ReportIdleEvent(data, kSessionIdle, "ext_idle_notification_v1.idled");
}

void OnResumed(void* data, ext_idle_notification_v1*)
{
    ReportIdleEvent(data, kSessionActive, "ext_idle_notification_v1.resumed");
}

void Release(wl_proxy* timeout)
{
    ext_idle_notification_v1_destroy(reinterpret_cast<ext_idle_notification_v1*>(timeout));
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    SWaylandIdleSource* s = ConnectIdleSource(&ext_idle_notifier_v1_interface, sink, why);
    if (!s)
        return nullptr;
    static const ext_idle_notification_v1_listener listener = {OnIdled, OnResumed};
    ext_idle_notification_v1* notification = ext_idle_notifier_v1_get_idle_notification(
        static_cast<ext_idle_notifier_v1*>(s->m_Client.Global()), static_cast<uint32_t>(idleSeconds) * 1000u,
        s->m_Client.Seat());
    ext_idle_notification_v1_add_listener(notification, &listener, s);
    s->m_pTimeout = reinterpret_cast<wl_proxy*>(notification);
    s->m_pRelease = Release;
    wl_display_flush(s->m_Client.Display());
    return reinterpret_cast<SSessionSource*>(s);
}

const SSessionBackend g_Backend = {"ext_idle_notifier_v1", true, Open, CloseIdleSource, PrepareIdleSource,
                                   DispatchIdleSource, nullptr, nullptr};
}  // namespace

const SSessionBackend* WaylandIdleNotifyBackend()
{
    return &g_Backend;
}
