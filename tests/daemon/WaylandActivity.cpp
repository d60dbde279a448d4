// wayland-activity: tells the compositor that the user is active, through
// org_kde_kwin_idle's simulate_user_activity (KWin and sway reset their idle
// timers on it, as on a key). Exit status 0 when the request went through.
#include "idle-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstring>

namespace
{
// Both pointers are filled in by OnGlobal while main's first roundtrip dispatches events; one
// stays null if the compositor announces no such interface.
wl_seat* g_pSeat = nullptr;
org_kde_kwin_idle* g_pIdle = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    // The null checks keep the first seat and the first idle manager announced; later ones are
    // ignored.
    if (!g_pSeat && std::strcmp(interface, wl_seat_interface.name) == 0)
        g_pSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!g_pIdle && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        g_pIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
    {
        std::fputs("wayland-activity: no compositor\n", stderr);
        return 1;
    }
    static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    // OnGlobal runs only while events are dispatched, so without this roundtrip both pointers
    // would still be null at the check below.
    wl_display_roundtrip(display);
    if (!g_pSeat || !g_pIdle)
    {
        std::fputs("wayland-activity: the compositor offers no org_kde_kwin_idle\n", stderr);
        return 1;
    }
    // The simulate request is made on a timeout object, so one is created for it; its 60000 ms are
    // never waited out.
    org_kde_kwin_idle_timeout* timeout = org_kde_kwin_idle_get_idle_timeout(g_pIdle, g_pSeat, 60000);
    org_kde_kwin_idle_timeout_simulate_user_activity(timeout);
    // Requests are only queued until the connection is flushed. The roundtrip sends them and waits
    // for the compositor's answer, so a lost connection or protocol error gives -1 and exit status
    // 1.
    const bool ok = wl_display_roundtrip(display) >= 0;
    org_kde_kwin_idle_timeout_release(timeout);
    org_kde_kwin_idle_destroy(g_pIdle);
    wl_seat_destroy(g_pSeat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return ok ? 0 : 1;
}
