// The session's locks and idle inhibitors on D-Bus, for the idle daemon:
// - GNOME's screen shield, org.gnome.ScreenSaver's ActiveChanged(b) on the
//   session bus;
// - logind's Lock and Unlock signals and LockedHint of this session's
//   object on the system bus;
// - logind's idle inhibitors (BlockInhibited holds "idle") and
//   gnome-session's (IsInhibited(8)), asked when the saver is about to
//   start.
// Other screen-saver daemons that run their own savers (MATE's, Xfce's,
// Cinnamon's) are told by their names on the session bus.
#include "platform/dbus/DBusBackends.h"
#include "platform/dbus/GLibLoop.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Turns lock signals from two buses into kSessionLocked and kSessionUnlocked reports, and answers
// on request whether something holds off idling or another saver is present. Open connects to the
// buses and subscribes while the source's own context is the thread's default, so the signals
// arrive when Prepare and Dispatch drive that context from the daemon's poll. The callbacks get
// the SSource as user data and report through its sink, so it must stay alive until Close has
// unsubscribed them. Inhibited and Rival use blocking calls instead and need no dispatching.
struct SSource
{
    CGLibLoop m_Loop;
    // Either connection may stay null: a bus that can't be reached only removes what depends on
    // it.
    GDBusConnection* m_pSession = nullptr;
    GDBusConnection* m_pSystem = nullptr;
    std::string m_LogindSession;  // this session's object path, "" without logind
    // Kept apart by bus because a subscription id means something only to the connection that
    // issued it.
    std::vector<guint> m_SessionSignals;
    std::vector<guint> m_SystemSignals;
    SSessionSink m_Sink;
};

SSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SSource*>(source);
}

void Tell(SSource* s, ESessionEvent event, const char* reason)
{
    s->m_Sink.Report(s->m_Sink.m_pOwner, event, reason);
}

// A body of another type is dropped before unpacking, since g_variant_get requires a matching
// format.
void OnShieldChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    Tell(static_cast<SSource*>(data), active ? kSessionLocked : kSessionUnlocked, "org.gnome.ScreenSaver.ActiveChanged");
}

// Subscribed for Lock and Unlock only, so a member that isn't "Lock" is "Unlock". LockedHint may
// report the same change again, so the sink can get one state twice.
void OnLogindLock(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member, GVariant*,
                  gpointer data)
{
    const bool lock = std::strcmp(member, "Lock") == 0;
    Tell(static_cast<SSource*>(data), lock ? kSessionLocked : kSessionUnlocked,
         lock ? "org.freedesktop.login1.Session.Lock" : "org.freedesktop.login1.Session.Unlock");
}

void OnLogindProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
        return;
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    // "&s" borrows the string from parameters, "@a{sv}" returns a new reference that must be
    // dropped below, and the null skips the list of invalidated names.
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, nullptr);
    gboolean locked = FALSE;
    // The lookup fails when LockedHint is not among the changed properties or is no boolean, so
    // changes to other properties report nothing.
    if (std::strcmp(interface, "org.freedesktop.login1.Session") == 0 &&
        g_variant_lookup(changed, "LockedHint", "b", &locked))
        Tell(static_cast<SSource*>(data), locked ? kSessionLocked : kSessionUnlocked, "logind's LockedHint");
    g_variant_unref(changed);
}

// Makes a blocking call of at most 2 seconds without starting the service. Null stands for every
// failure, including a missing bus or a reply that is not of replyType, so callers may unpack a
// non-null reply without checking its outer type. The caller owns the reply.
GVariant* Call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
               GVariant* args, const char* replyType)
{
    if (!bus)
    {
        // The arguments arrive with a floating reference that the call would have consumed.
        // Without a call it is sunk and dropped here, or they would leak.
        if (args)
            g_variant_unref(g_variant_ref_sink(args));
        return nullptr;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, args, G_VARIANT_TYPE(replyType),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    if (error)
        g_error_free(error);
    return reply;
}

// The id of logind's "auto" session: the caller's, or for a process outside
// any session (a systemd user service) the user's graphical one.
std::string AutoSessionId(GDBusConnection* system)
{
    GVariant* reply = Call(system, "org.freedesktop.login1", "/org/freedesktop/login1/session/auto",
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.login1.Session", "Id"), "(v)");
    if (!reply)
        return "";
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Copied into a std::string because the text belongs to value, which is released next. A value
    // that is no string counts as no id.
    const std::string id = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
    g_variant_unref(value);
    g_variant_unref(reply);
    return id;
}

// This process's session object of logind, by its real path (the signals
// come from there): by pid, else by XDG_SESSION_ID, else logind's "auto".
std::string LogindSessionPath(GDBusConnection* system)
{
    GVariant* reply = Call(system, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "GetSessionByPID",
                           g_variant_new("(u)", static_cast<guint32>(getpid())), "(o)");
    // A process outside any session has no session by pid, so an id is needed. An empty
    // XDG_SESSION_ID counts as unset and leads to the "auto" session. With the id "3", for
    // example, GetSession("3") yields the object path.
    if (!reply)
    {
        const char* env = std::getenv("XDG_SESSION_ID");
        const std::string id = env && *env ? std::string(env) : AutoSessionId(system);
        if (id.empty())
            return "";
        reply = Call(system, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                     "GetSession", g_variant_new("(s)", id.c_str()), "(o)");
        if (!reply)
            return "";
    }
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    // path points into the reply, so it is copied before the reply is released.
    const std::string result = path;
    g_variant_unref(reply);
    return result;
}

GDBusConnection* Bus(GBusType type)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(type, nullptr, &error);
    if (error)
        g_error_free(error);
    // GLib's default for a shared bus connection is to end the process when the bus closes; the
    // daemon must survive that.
    if (bus)
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

// Also serves a partly opened source: a list of ids has entries only if its connection exists.
// Unsubscribing comes before the references are dropped, as it needs the connections, and before
// the delete, as the callbacks use s.
void Close(SSessionSource* source)
{
    SSource* s = Of(source);
    for (guint id : s->m_SessionSignals)
        g_dbus_connection_signal_unsubscribe(s->m_pSession, id);
    for (guint id : s->m_SystemSignals)
        g_dbus_connection_signal_unsubscribe(s->m_pSystem, id);
    // g_bus_get_sync hands out a shared connection, so this gives up only the source's own
    // reference.
    for (GDBusConnection* bus : {s->m_pSession, s->m_pSystem})
        if (bus)
            g_object_unref(bus);
    delete s;
}

// The idle time is ignored, as this source reports locks and not idleness. Returns null with the
// reason in why when neither signal source can be used.
SSessionSource* Open(int, const SSessionSink& sink, std::string& why)
{
    SSource* s = new SSource;
    s->m_Sink = sink;
    // Must come before the subscriptions, which bind to the context that is the thread's default
    // at that moment; otherwise Dispatch would not deliver them.
    CGLibLoop::CUse use(s->m_Loop);
    s->m_pSession = Bus(G_BUS_TYPE_SESSION);
    s->m_pSystem = Bus(G_BUS_TYPE_SYSTEM);
    // The sender is left null, so the match rests on the interface, member and path.
    if (s->m_pSession)
        s->m_SessionSignals.push_back(g_dbus_connection_signal_subscribe(
            s->m_pSession, nullptr, "org.gnome.ScreenSaver", "ActiveChanged", "/org/gnome/ScreenSaver", nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, OnShieldChanged, s, nullptr));
    s->m_LogindSession = LogindSessionPath(s->m_pSystem);
    // A path is found only through the system bus, so m_pSystem is not null in here.
    if (!s->m_LogindSession.empty())
    {
        const char* path = s->m_LogindSession.c_str();
        for (const char* member : {"Lock", "Unlock"})
            s->m_SystemSignals.push_back(g_dbus_connection_signal_subscribe(
                s->m_pSystem, "org.freedesktop.login1", "org.freedesktop.login1.Session", member, path, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, OnLogindLock, s, nullptr));
        s->m_SystemSignals.push_back(g_dbus_connection_signal_subscribe(
            s->m_pSystem, "org.freedesktop.login1", "org.freedesktop.DBus.Properties", "PropertiesChanged", path,
            nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnLogindProperties, s, nullptr));
    }
    // One of the two is enough. A system bus on which no session was found does not count, since
    // nothing was subscribed there.
    if (!s->m_pSession && s->m_LogindSession.empty())
    {
        why = "neither a session bus nor logind";
        // This frees s along with its loop. The thread default is still popped on return, which
        // works because GLib holds its own reference to a pushed context.
        Close(reinterpret_cast<SSessionSource*>(s));
        return nullptr;
    }
    return reinterpret_cast<SSessionSource*>(s);
}

// Returns how many entries of fds were filled, at most max; Dispatch expects these same entries
// back after the poll.
int Prepare(SSessionSource* source, pollfd* fds, int max, int& timeoutMs)
{
    return Of(source)->m_Loop.Prepare(fds, max, timeoutMs);
}

void Dispatch(SSessionSource* source, const pollfd* fds, int count)
{
    Of(source)->m_Loop.Dispatch(fds, count);
}

// Asks both services afresh and joins the answers with "or". A service that fails to answer counts
// as not inhibiting. The daemon's loop stands still meanwhile, up to 2 seconds for each call.
bool Inhibited(SSessionSource* source)
{
    SSource* s = Of(source);
    bool inhibited = false;
    if (GVariant* reply = Call(s->m_pSystem, "org.freedesktop.login1", "/org/freedesktop/login1",
                               "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.freedesktop.login1.Manager", "BlockInhibited"), "(v)"))
    {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        {
            // A colon-separated list: "idle:sleep:shutdown".
            const std::string what = std::string(":") + g_variant_get_string(value, nullptr) + ":";
            // The added colons let one search match a whole entry at any position: "sleep:idle"
            // becomes ":sleep:idle:" and matches, while "sleep:shutdown" does not.
            inhibited = what.find(":idle:") != std::string::npos;
        }
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    // gnome-session's flag 8 is "idle".
    if (GVariant* reply = Call(s->m_pSession, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                               "org.gnome.SessionManager", "IsInhibited", g_variant_new("(u)", 8u), "(b)"))
    {
        gboolean held = FALSE;
        g_variant_get(reply, "(b)", &held);
        inhibited = inhibited || held;
        g_variant_unref(reply);
    }
    return inhibited;
}

// Takes no source and gets its own bus reference, so it works without an open one. Returns the
// first listed saver whose name has an owner, or "" when there is none or no session bus.
std::string Rival()
{
    GDBusConnection* bus = Bus(G_BUS_TYPE_SESSION);
    if (!bus)
        return "";
    std::string rival;
    const struct
    {
        const char* m_pName;
        const char* m_pSaver;
    } names[] = {{"org.mate.ScreenSaver", "MATE's screen saver"},
                 {"org.xfce.ScreenSaver", "Xfce's screen saver"},
                 {"org.cinnamon.ScreenSaver", "Cinnamon's screen saver"}};
    for (const auto& n : names)
    {
        // The question goes to the bus itself, so the saver is neither started nor contacted. A
        // failed call leaves owned FALSE and the search moves on.
        GVariant* reply = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", n.m_pName), "(b)");
        gboolean owned = FALSE;
        if (reply)
        {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        if (owned)
        {
            rival = n.m_pSaver;
            break;
        }
    }
    g_object_unref(bus);
    return rival;
}

// The entries are matched by position, so their order must follow SSessionBackend.
const SSessionBackend g_Backend = {"the session's locks (org.gnome.ScreenSaver, logind)", false, Open, Close,
                                   Prepare, Dispatch, Inhibited, Rival};
}  // namespace

const SSessionBackend* SessionLocksBackend()
{
    return &g_Backend;
}
