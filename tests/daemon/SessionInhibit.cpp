// session-inhibit: holds one of gnome-session's idle inhibitors (flag 8)
// until the program is ended; gnome-session drops it when the connection
// goes. Writes "inhibited" on standard output once it holds it.
#include <gio/gio.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GVariant* reply =
        bus ? g_dbus_connection_call_sync(bus, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                          "org.gnome.SessionManager", "Inhibit",
                                          g_variant_new("(susu)", "kestrune-test", 0u, "a test's video", 8u),
                                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
            : nullptr;
    if (!reply)
    {
        std::fprintf(stderr, "session-inhibit: %s\n", error->message);
        return 1;
    }
    g_variant_unref(reply);
    std::puts("inhibited");
    std::fflush(stdout);
    for (;;)
        pause();
}
