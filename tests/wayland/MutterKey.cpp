// mutter-key: presses and releases one key on a mutter or gnome-shell of the
// session bus, through mutter's RemoteDesktop D-Bus API, as the tests' wtype
// does on wlroots compositors. The session lives as long as this program's
// bus connection, so one process makes it, starts it and types:
//   mutter-key [EVDEV-KEYCODE] (default 45, X)
//   mutter-key --hold [EVDEV-KEYCODE]
// The first event only makes the virtual keyboard, so the one-shot form
// sends the key twice; the keyboard goes when the program ends. With --hold
// the keyboard stays on the seat, as a desktop's does: the program makes it
// (with a press of the left Shift), prints "holding", then presses the key
// at each SIGUSR1 (printing "typed N", N from 1) until SIGTERM or SIGINT.
// Exit status 0, or 1 when the API refuses.
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace
{
const char* const kSession = "org.gnome.Mutter.RemoteDesktop.Session";
const unsigned kLeftShift = 42;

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

bool Press(GDBusConnection* bus, const char* session, unsigned key)
{
    for (const bool pressed : {true, false})
    {
        GVariant* reply = Call(bus, session, kSession, "NotifyKeyboardKeycode", g_variant_new("(ub)", key, gboolean(pressed)));
        if (!reply)
            return false;
        g_variant_unref(reply);
        usleep(100000);
    }
    return true;
}

struct SHold
{
    GDBusConnection* m_pBus;
    const char* m_pSession;
    unsigned m_nKey;
    GMainLoop* m_pLoop;
    bool m_bFailed;
    int m_nTyped;
};

gboolean OnType(gpointer data)
{
    SHold* hold = static_cast<SHold*>(data);
    if (!Press(hold->m_pBus, hold->m_pSession, hold->m_nKey))
    {
        hold->m_bFailed = true;
        g_main_loop_quit(hold->m_pLoop);
        return G_SOURCE_REMOVE;
    }
    std::printf("typed %d\n", ++hold->m_nTyped);
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

gboolean OnEnd(gpointer data)
{
    g_main_loop_quit(static_cast<SHold*>(data)->m_pLoop);
    return G_SOURCE_REMOVE;
}

// The keyboard made and held until a stop signal; a key at each SIGUSR1.
bool Hold(GDBusConnection* bus, const char* session, unsigned key)
{
    if (!Press(bus, session, kLeftShift))
        return false;
    SHold hold = {bus, session, key, g_main_loop_new(nullptr, FALSE), false, 0};
    g_unix_signal_add(SIGUSR1, OnType, &hold);
    g_unix_signal_add(SIGTERM, OnEnd, &hold);
    g_unix_signal_add(SIGINT, OnEnd, &hold);
    std::puts("holding");
    std::fflush(stdout);
    g_main_loop_run(hold.m_pLoop);
    g_main_loop_unref(hold.m_pLoop);
    return !hold.m_bFailed;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool hold = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
    const int keyArg = hold ? 2 : 1;
    const unsigned key = argc > keyArg ? static_cast<unsigned>(std::atoi(argv[keyArg])) : 45;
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
    if (GVariant* started = Call(bus, session, kSession, "Start", nullptr))
        g_variant_unref(started);
    else
        return 1;
    const bool ok = hold ? Hold(bus, session, key) : Press(bus, session, key) && Press(bus, session, key);
    if (GVariant* stopped = Call(bus, session, kSession, "Stop", nullptr))
        g_variant_unref(stopped);
    g_variant_unref(made);
    g_object_unref(bus);
    return ok ? 0 : 1;
}
