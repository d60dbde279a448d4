// --render: the saver drawn offscreen (EGL, no display) under a virtual
// clock, the frames written as PNG files.
#pragma once

#include "host/Options.h"

// The process's exit status.
int RunRender(const SOptions& options);
