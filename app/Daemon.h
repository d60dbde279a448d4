// kestrune --daemon: the idle daemon with the session's sources, in the
// order in which they are tried, and the saver's command line.
#pragma once

#include "app/Options.h"

#include <string>
#include <vector>

int RunDaemon(const SOptions& options);

// The saver's options: full screen, and what of the daemon's own options
// concerns the saver (sound, volume, the other settings, the pack, the
// display system, the sound's output).
std::vector<std::string> SaverArguments(const SOptions& options);
