// The backend table of this platform.
#pragma once

#include "host/GLBackend.h"

// EGL on Mesa's surfaceless platform drawing into a framebuffer object: no
// display needed. Its pixels are read back with glReadPixels.
extern const SGLBackend g_EglOffscreenBackend;
