// Which display system a run draws on: a window or full screen go to Wayland
// when a compositor is named (WAYLAND_DISPLAY or WAYLAND_SOCKET, or
// --wayland), otherwise to X11; -root, -window-id and --display are X11's.
#pragma once

#include "app/Options.h"

#include <string>

enum EHostKind
{
    kHostX11,
    kHostWayland,
    kHostNone,  // no display of either kind: the message is in error
};

// The environment's values are given (null or "" when unset), so that the
// choice can be tested without changing the process's environment.
EHostKind ChooseHost(const SOptions& options, const char* waylandDisplay, const char* waylandSocket,
                     const char* display, std::string& error);
// The same with the process's environment.
EHostKind ChooseHost(const SOptions& options, std::string& error);
