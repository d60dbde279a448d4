// mutter-key: one key press and release on mutter, as a user's keyboard
// would give it, through mutter's remote-desktop interface on the session
// bus. A remote-desktop session lives as long as the connection that made
// it, so the whole exchange runs on one connection. Exit status 0 when the
// key went through.
#include <gio/gio.h>

#include <cstdio>

namespace
{
const char* const kName = "org.gnome.Mutter.RemoteDesktop";

bool Call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* args,
          GVariant** reply = nullptr)
{
    GError* error = nullptr;
    GVariant* result = g_dbus_connection_call_sync(bus, kName, path, interface, method, args, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!result)
    {
        std::fprintf(stderr, "mutter-key: %s: %s\n", method, error->message);
        g_error_free(error);
        return false;
    }
    if (reply)
        *reply = result;
    else
        g_variant_unref(result);
    return true;
}
}  // namespace

int main()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
    {
        std::fprintf(stderr, "mutter-key: %s\n", error->message);
        return 1;
    }
    GVariant* made = nullptr;
    if (!Call(bus, "/org/gnome/Mutter/RemoteDesktop", kName, "CreateSession", nullptr, &made))
        return 1;
    const gchar* path = nullptr;
    g_variant_get(made, "(&o)", &path);
    const char* session = "org.gnome.Mutter.RemoteDesktop.Session";
    // Evdev's code 30 is the A key.
    const bool ok = Call(bus, path, session, "Start", nullptr) &&
                    Call(bus, path, session, "NotifyKeyboardKeycode", g_variant_new("(ub)", 30u, TRUE)) &&
                    Call(bus, path, session, "NotifyKeyboardKeycode", g_variant_new("(ub)", 30u, FALSE)) &&
                    Call(bus, path, session, "Stop", nullptr);
    g_variant_unref(made);
    g_object_unref(bus);
    return ok ? 0 : 1;
}
