// The sound device's environment: the user's runtime folder, and quiet
// sound libraries.
#include "app/SoundEnvironment.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// alsa-lib's error handler type: file, line, function, error, format, ....
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...)
{
}

// Gives alsa-lib a handler that drops its messages. OpenAL Soft opens the
// same library by the same name later, so the handler holds there; the
// library stays loaded for that reason.
void QuietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler)
        setHandler(QuietAlsaError);
}
}  // namespace

std::string UserRuntimeDir(const std::string& base, uid_t uid)
{
    const std::string path = base + "/" + std::to_string(uid);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return std::string();
    return path;
}

void PrepareSoundEnvironment()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
    {
        const std::string own = UserRuntimeDir("/run/user", getuid());
        if (!own.empty())
            setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    }
    if (!std::getenv("ALSOFT_LOGLEVEL"))
    {
        // OpenAL Soft reads its level when it first initialises, at the first
        // device call: 0 is no messages at all.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        QuietAlsa();
    }
}
