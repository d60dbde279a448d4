// The backend table of this platform.
#pragma once

#include "host/GLBackend.h"

// GLX on an X11 display, drawing into an existing window with that window's
// own visual. m_pNativeDisplay is the Display*, m_nNativeWindow the window.
extern const SGLBackend g_GlxBackend;
