// A seat's keyboard and pointer, read for the saver's quit rules.
#include "platform/wayland/WaylandSeat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

CWaylandSeat::CWaylandSeat(wl_seat* seat, bool hideCursor) : m_pSeat(seat), m_bHideCursor(hideCursor)
{
    static const wl_seat_listener seatListener = {_OnCapabilities, _OnName};
    m_pXkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    wl_seat_add_listener(seat, &seatListener, this);
}

CWaylandSeat::~CWaylandSeat()
{
    if (m_pKeyboard)
        wl_keyboard_destroy(m_pKeyboard);
    if (m_pPointer)
        wl_pointer_destroy(m_pPointer);
    _DropKeymap();
    if (m_pXkb)
        xkb_context_unref(m_pXkb);
    wl_seat_destroy(m_pSeat);
}

void CWaylandSeat::_DropKeymap()
{
    if (m_pXkbState)
        xkb_state_unref(m_pXkbState);
    if (m_pKeymap)
        xkb_keymap_unref(m_pKeymap);
    m_pXkbState = nullptr;
    m_pKeymap = nullptr;
}

// Keyboards and pointers come and go with the devices (a virtual keyboard
// lives only as long as the program that made it).
void CWaylandSeat::_OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    static const wl_keyboard_listener keyboardListener = {_OnKeymap, _OnKeyboardEnter, _OnKeyboardLeave,
                                                          _OnKey,    _OnModifiers,     _OnRepeatInfo};
    static const wl_pointer_listener pointerListener = {_OnPointerEnter, _OnPointerLeave, _OnMotion,
                                                        _OnButton,       _OnAxis,         _OnFrame,
                                                        _OnAxisSource,   _OnAxisStop,     _OnAxisDiscrete,
                                                        _OnAxisValue120};
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && !self->m_pKeyboard)
    {
        self->m_pKeyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->m_pKeyboard, &keyboardListener, self);
    }
    else if (!keyboard && self->m_pKeyboard)
    {
        wl_keyboard_destroy(self->m_pKeyboard);
        self->m_pKeyboard = nullptr;
    }
    if (pointer && !self->m_pPointer)
    {
        self->m_pPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->m_pPointer, &pointerListener, self);
    }
    else if (!pointer && self->m_pPointer)
    {
        wl_pointer_destroy(self->m_pPointer);
        self->m_pPointer = nullptr;
    }
}

void CWaylandSeat::_OnKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    self->_DropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && self->m_pXkb && size > 0)
    {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED)
        {
            // The text ends with a zero byte, which is not part of it.
            const char* chars = static_cast<const char*>(text);
            size_t length = size;
            while (length > 0 && chars[length - 1] == '\0')
                --length;
            self->m_pKeymap = xkb_keymap_new_from_buffer(self->m_pXkb, chars, length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            if (self->m_pKeymap)
                self->m_pXkbState = xkb_state_new(self->m_pKeymap);
        }
    }
    close(fd);
}

// Another client's surface that asks for the keyboard makes it leave ours,
// if only for a moment: sway 1.7 hands it straight back to our overlay and
// stacks a locker's surfaces below it. Leaves within the grace period that
// follows a change of our own surfaces do not count, nor those that our own
// surfaces' mapping caused (read late when a scene loaded meanwhile).
void CWaylandSeat::_OnKeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    if (!self->m_bSettling && MonotonicTime() >= self->m_dMotionFrom)
        self->m_Input.m_bKeyboardTaken = true;
}

void CWaylandSeat::_OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    self->m_Input.m_bKey = true;
    // xkb numbers keys from 8 up; without a keymap the evdev code tells.
    if (self->m_pXkbState)
        self->m_Input.m_bEscape |= xkb_state_key_get_one_sym(self->m_pXkbState, key + 8) == XKB_KEY_Escape;
    else
        self->m_Input.m_bEscape |= key == KEY_ESC;
}

void CWaylandSeat::_OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                                uint32_t locked, uint32_t group)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    if (self->m_pXkbState)
        xkb_state_update_mask(self->m_pXkbState, depressed, latched, locked, 0, 0, group);
}

void CWaylandSeat::_OnPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface*, wl_fixed_t x,
                                   wl_fixed_t y)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    self->m_nPointerX = x;
    self->m_nPointerY = y;
    if (self->m_bHideCursor)
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void CWaylandSeat::_OnMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    CWaylandSeat* self = static_cast<CWaylandSeat*>(data);
    // A motion event to where the pointer already was is no motion.
    const bool moved = x != self->m_nPointerX || y != self->m_nPointerY;
    self->m_nPointerX = x;
    self->m_nPointerY = y;
    if (moved && MonotonicTime() >= self->m_dMotionFrom)
        self->m_Input.m_bMotion = true;
}

void CWaylandSeat::_OnButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        static_cast<CWaylandSeat*>(data)->m_Input.m_bButton = true;
}
