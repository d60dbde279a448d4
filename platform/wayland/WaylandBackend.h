// The backend table of this platform.
#pragma once

#include "host/GLBackend.h"

#include <string>

// EGL on a Wayland compositor, drawing into a wl_egl_window on the host's
// surface. m_pNativeDisplay is the wl_display*, m_nNativeWindow the
// wl_surface*; the buffer swap never waits (the host paces by frame callbacks).
extern const SGLBackend g_WaylandBackend;
// Whether EGL can draw on that wl_display (opened on first use); when not,
// problem says why in one line, with EGL's error.
bool WaylandEglReady(void* wlDisplay, std::string* problem = nullptr);
