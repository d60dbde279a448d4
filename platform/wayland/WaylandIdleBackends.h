// The idle daemon's Wayland sources: ext-idle-notify-v1 (wlroots 0.17 and
// later, KWin 6) and org_kde_kwin_idle (sway 1.7, KWin 5), one file each.
#pragma once

#include "daemon/SessionWatch.h"

const SSessionBackend* WaylandIdleNotifyBackend();
const SSessionBackend* WaylandKdeIdleBackend();
