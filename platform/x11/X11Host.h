// The saver on an X11 display: in a window of its own, full screen on every
// monitor of every screen, or in a window made by someone else
// (XScreenSaver's, or its settings dialog's preview).
#pragma once

#include "platform/common/RunOptions.h"

// The process's exit status.
int RunX11(const SOptions& options);
