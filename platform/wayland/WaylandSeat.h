// CWaylandSeat: one wl_seat's keyboard and pointer, as far as the saver
// cares: which input happened (a key, Escape, a button, pointer motion), and
// a hidden pointer over full-screen views. Keys are read through the
// keyboard's own xkb keymap, so that Escape is found wherever the layout
// puts it.
#pragma once

#include "platform/wayland/WaylandClient.h"

#include <xkbcommon/xkbcommon.h>

struct SSeatInput
{
    bool m_bKey = false;     // any key was pressed
    bool m_bEscape = false;  // Escape was pressed
    bool m_bButton = false;  // a pointer button was pressed
    bool m_bMotion = false;  // the pointer moved after the grace period
    // The keyboard left our surface after the grace period: over a
    // full-screen overlay that holds the keyboard, only another client's
    // surface that asks for it (a locker's) makes it leave.
    bool m_bKeyboardTaken = false;
};

class CWaylandSeat
{
public:
    // hideCursor: no cursor image over our surfaces (full screen).
    CWaylandSeat(wl_seat* seat, bool hideCursor);
    ~CWaylandSeat();
    CWaylandSeat(const CWaylandSeat&) = delete;
    CWaylandSeat& operator=(const CWaylandSeat&) = delete;

    uint32_t Global() const { return m_nGlobal; }
    void SetGlobal(uint32_t global) { m_nGlobal = global; }
    // Pointer motion before this time (of MonotonicTime) does not count: a
    // surface that appears under the pointer may bring motion events of
    // its own.
    void SetMotionGrace(double until) { m_dMotionFrom = until; }
    // While our own surfaces settle, a keyboard leave moves the keyboard
    // between them and is not taken as another client's.
    void SetSettling(bool settling) { m_bSettling = settling; }
    const SSeatInput& Input() const { return m_Input; }

private:
    static void _OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void _OnName(void*, wl_seat*, const char*) {}
    static void _OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void _OnKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void _OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*);
    static void _OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state);
    static void _OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                             uint32_t group);
    static void _OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
    static void _OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
                                wl_fixed_t y);
    static void _OnPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
    static void _OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y);
    static void _OnButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state);
    static void _OnAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void _OnFrame(void*, wl_pointer*) {}
    static void _OnAxisSource(void*, wl_pointer*, uint32_t) {}
    static void _OnAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void _OnAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void _OnAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

    void _DropKeymap();

    wl_seat* m_pSeat;
    uint32_t m_nGlobal = 0;
    bool m_bHideCursor;
    wl_keyboard* m_pKeyboard = nullptr;
    wl_pointer* m_pPointer = nullptr;
    xkb_context* m_pXkb = nullptr;
    xkb_keymap* m_pKeymap = nullptr;
    xkb_state* m_pXkbState = nullptr;
    double m_dMotionFrom = 0;
    bool m_bSettling = false;
    wl_fixed_t m_nPointerX = 0;  // where the pointer was last seen, surface coordinates
    wl_fixed_t m_nPointerY = 0;
    SSeatInput m_Input;
};
