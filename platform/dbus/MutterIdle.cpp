// The idle source of GNOME: org.gnome.Mutter.IdleMonitor on the session
// bus. A watch belongs to the connection that added it and fires once as
// WatchFired(id), so the signal is subscribed before the watches are
// added. The idle watch (the delay) fires each time the session has been
// idle that long, at once if it already is; a user-active watch, added
// when it fired, reports the next input and is then gone. Mutter leaves
// out time that gnome-session's idle inhibitors hold off.
#include "platform/dbus/DBusBackends.h"
#include "platform/dbus/GLibLoop.h"

#include <gio/gio.h>

namespace
{
const char* const kName = "org.gnome.Mutter.IdleMonitor";
const char* const kPath = "/org/gnome/Mutter/IdleMonitor/Core";

struct SSource
{
    CGLibLoop m_Loop;
    GDBusConnection* m_pBus = nullptr;
    guint m_nSignal = 0;
    guint m_nNameWatch = 0;
    guint32 m_nIdleWatch = 0;
    guint32 m_nActiveWatch = 0;
    SSessionSink m_Sink;
};

SSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SSource*>(source);
}

// A call to the idle monitor that answers one unsigned number; 0 when it
// fails.
guint32 CallForId(SSource* s, const char* method, GVariant* args)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(s->m_pBus, kName, kPath, kName, method, args, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    if (!reply)
    {
        g_error_free(error);
        return 0;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    return id;
}

void OnWatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                  gpointer data)
{
    SSource* s = static_cast<SSource*>(data);
    guint32 id = 0;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(u)")))
        return;
    g_variant_get(parameters, "(u)", &id);
    if (id && id == s->m_nIdleWatch)
    {
        if (!s->m_nActiveWatch)
            s->m_nActiveWatch = CallForId(s, "AddUserActiveWatch", nullptr);
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionIdle, "org.gnome.Mutter.IdleMonitor idle watch");
    }
    else if (id && id == s->m_nActiveWatch)
    {
        s->m_nActiveWatch = 0;
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionActive, "org.gnome.Mutter.IdleMonitor user-active watch");
    }
}

void OnClosed(GDBusConnection*, gboolean, GError*, gpointer data)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionGone, "the session bus closed");
}

void OnVanished(GDBusConnection*, const gchar*, gpointer data)
{
    SSource* s = static_cast<SSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionGone, "org.gnome.Mutter.IdleMonitor left the session bus");
}

void Close(SSessionSource* source)
{
    SSource* s = Of(source);
    if (s->m_pBus)
    {
        if (s->m_nNameWatch)
            g_bus_unwatch_name(s->m_nNameWatch);
        if (s->m_nSignal)
            g_dbus_connection_signal_unsubscribe(s->m_pBus, s->m_nSignal);
        g_signal_handlers_disconnect_by_data(s->m_pBus, s);
        for (guint32 id : {s->m_nIdleWatch, s->m_nActiveWatch})
            if (id)
                g_dbus_connection_call(s->m_pBus, kName, kPath, kName, "RemoveWatch", g_variant_new("(u)", id),
                                       nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        g_dbus_connection_flush_sync(s->m_pBus, nullptr, nullptr);
        g_object_unref(s->m_pBus);
    }
    delete s;
}

SSessionSource* Open(int idleSeconds, const SSessionSink& sink, std::string& why)
{
    SSource* s = new SSource;
    s->m_Sink = sink;
    CGLibLoop::CUse use(s->m_Loop);
    GError* error = nullptr;
    s->m_pBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!s->m_pBus)
    {
        why = "no session bus";
        g_error_free(error);
        delete s;
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(s->m_pBus, FALSE);
    s->m_nSignal = g_dbus_connection_signal_subscribe(s->m_pBus, kName, kName, "WatchFired", kPath, nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, OnWatchFired, s, nullptr);
    s->m_nIdleWatch = CallForId(s, "AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(idleSeconds) * 1000u));
    if (!s->m_nIdleWatch)
    {
        why = "not on the session bus";
        Close(reinterpret_cast<SSessionSource*>(s));
        return nullptr;
    }
    g_signal_connect(s->m_pBus, "closed", G_CALLBACK(OnClosed), s);
    s->m_nNameWatch = g_bus_watch_name_on_connection(s->m_pBus, kName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                     OnVanished, s, nullptr);
    return reinterpret_cast<SSessionSource*>(s);
}

int Prepare(SSessionSource* source, pollfd* fds, int max, int& timeoutMs)
{
    return Of(source)->m_Loop.Prepare(fds, max, timeoutMs);
}

void Dispatch(SSessionSource* source, const pollfd* fds, int count)
{
    Of(source)->m_Loop.Dispatch(fds, count);
}

const SSessionBackend g_Backend = {kName, true, Open, Close, Prepare, Dispatch, nullptr, nullptr};
}  // namespace

const SSessionBackend* MutterIdleBackend()
{
    return &g_Backend;
}
