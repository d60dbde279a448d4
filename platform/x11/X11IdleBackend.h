// The idle daemon's X11 source: the server's idle time through the
// MIT-SCREEN-SAVER extension (libXss), and XScreenSaver found on the screen.
#pragma once

#include "daemon/SessionWatch.h"

const SSessionBackend* X11IdleBackend();
