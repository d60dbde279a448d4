// The environment the default sound device is opened in. Screen-saver
// daemons start their programs with a reduced environment: MATE's passes no
// XDG_RUNTIME_DIR, the folder where the user's sound server keeps its
// socket, so the standard /run/user/UID stands in when it is the user's own.
// And with no sound server or card, OpenAL Soft and alsa-lib (which OpenAL
// Soft's ALSA backend loads) report their failed probes on stderr at every
// start, while the saver simply plays no sound: both are kept quiet unless
// the user sets ALSOFT_LOGLEVEL, which then governs as OpenAL Soft defines.
#pragma once

#include <string>
#include <sys/types.h>

// base + "/" + uid when that is a directory of its own (not a symbolic
// link) owned by uid; otherwise empty.
std::string UserRuntimeDir(const std::string& base, uid_t uid);

// Sets the environment up as above. Call before any thread starts and
// before the sound device is opened.
void PrepareSoundEnvironment();
