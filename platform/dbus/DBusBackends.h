// The idle daemon's D-Bus sources: GNOME's idle monitor (the idle source of
// GNOME, on X11 and Wayland alike) and the session's locks and inhibitors
// (GNOME's screen shield, logind), one file each.
#pragma once

#include "daemon/SessionWatch.h"

const SSessionBackend* MutterIdleBackend();
const SSessionBackend* SessionLocksBackend();
