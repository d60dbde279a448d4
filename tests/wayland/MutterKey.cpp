// mutter-key: presses and releases one key on a mutter or gnome-shell of the
// session bus, through mutter's RemoteDesktop D-Bus API, as the tests' wtype
// does on wlroots compositors. The session lives as long as this program's
// bus connection, so one process makes it, starts it and types:
//   mutter-key [EVDEV-KEYCODE] (default 45, X)
// Exit status 0, or 1 when the API refuses.
#include <gio/gio.h>

#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <unistd.h>

namespace
{
GVariant* Call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* args)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.gnome.Mutter.RemoteDesktop", path, interface, method,
                                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply)
    {
        std::fprintf(stderr, "mutter-key: %s: %s\n", method, error->message);
        g_error_free(error);
    }
    return reply;
}
}  // namespace

int main(int argc, char** argv)
{
    const unsigned key = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 45;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
    {
        std::fprintf(stderr, "mutter-key: no session bus: %s\n", error->message);
        return 1;
    }
    GVariant* made = Call(bus, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                          nullptr);
    if (!made)
        return 1;
    const gchar* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";
    if (GVariant* started = Call(bus, session, kSession, "Start", nullptr))
        g_variant_unref(started);
    else
        return 1;
    // The first event only makes the virtual keyboard: the key goes twice.
    for (int round = 0; round < 2; ++round)
        for (const bool pressed : {true, false})
        {
            GVariant* reply = Call(bus, session, kSession, "NotifyKeyboardKeycode", g_variant_new("(ub)", key, gboolean(pressed)));
            if (!reply)
                return 1;
            g_variant_unref(reply);
            usleep(100000);
        }
    if (GVariant* stopped = Call(bus, session, kSession, "Stop", nullptr))
        g_variant_unref(stopped);
    g_variant_unref(made);
    g_object_unref(bus);
    return 0;
}
