// kestrune --configure: the settings sheet in a window of its own. The
// process's exit status: 0 when Close stored the values.
#pragma once

#include "app/Options.h"

int RunConfigure(const SOptions& options);
