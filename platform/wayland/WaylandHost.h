// The saver on a Wayland compositor: in a window of its own (an xdg_toplevel),
// or full screen with one view per output (layer-shell overlays, or
// fullscreen toplevels where the compositor has no layer shell).
#pragma once

#include "platform/common/RunOptions.h"

// The process's exit status.
int RunWayland(const SOptions& options);
