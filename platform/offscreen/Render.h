// --render: the saver drawn offscreen (EGL, no display) under a virtual
// clock, the frames written as PNG files.
#pragma once

#include "platform/common/RunOptions.h"

// The process's exit status.
int RunRender(const SOptions& options);
