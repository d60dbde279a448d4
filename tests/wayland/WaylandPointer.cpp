// wayland-pointer: a pointer device of its own for the Wayland tests, as
// wtype is a keyboard of its own. It makes a virtual pointer on the
// compositor of WAYLAND_DISPLAY, waits a moment (clients bind the new
// pointer only once the seat tells them of it) and then moves or clicks:
//   wayland-pointer move DX DY | click | wait MILLISECONDS ...
// Exit status 0, or 1 when the compositor has no virtual pointers.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>
#include <unistd.h>

namespace
{
wl_seat* g_pSeat = nullptr;
zwlr_virtual_pointer_manager_v1* g_pManager = nullptr;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_pSeat)
        g_pSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_pManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

uint32_t Milliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}
}  // namespace

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
    {
        std::fputs("wayland-pointer: no Wayland display\n", stderr);
        return 1;
    }
    static const wl_registry_listener listener = {OnGlobal, OnGlobalRemove};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (!g_pManager)
    {
        std::fputs("wayland-pointer: the compositor has no zwlr_virtual_pointer_manager_v1\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pManager, g_pSeat);
    wl_display_roundtrip(display);
    usleep(300000);
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "move") == 0 && i + 2 < argc)
        {
            zwlr_virtual_pointer_v1_motion(pointer, Milliseconds(), wl_fixed_from_int(std::atoi(argv[i + 1])),
                                           wl_fixed_from_int(std::atoi(argv[i + 2])));
            i += 2;
        }
        else if (std::strcmp(argv[i], "click") == 0)
        {
            zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, Milliseconds(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        }
        else if (std::strcmp(argv[i], "wait") == 0 && i + 1 < argc)
        {
            usleep(static_cast<useconds_t>(std::atoi(argv[++i])) * 1000);
            continue;
        }
        else
        {
            std::fprintf(stderr, "wayland-pointer: unknown action '%s'\n", argv[i]);
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
        usleep(50000);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g_pManager);
    if (g_pSeat)
        wl_seat_destroy(g_pSeat);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
