// --model-sheet: the pack's pterodactyl alone, drawn offscreen (EGL, no
// display) from several sides and in poses of each of its three tracks, into
// one PNG, so that whoever makes a pack sees the model as the saver draws it.
#pragma once

#include "platform/common/RunOptions.h"

// The process's exit status.
int RunModelSheet(const SOptions& options);
