// The idle daemon as a program: one per session, the delay from the store
// or --idle-after, the first idle source the session offers (Wayland's
// protocols, GNOME's idle monitor, X11's screen-saver extension) and every
// lock source there is; then the daemon's loop.
#include "app/Daemon.h"

#include "daemon/IdleDaemon.h"
#include "daemon/IdleDelay.h"
#include "daemon/SessionLockFile.h"
#include "host/Bundle.h"
#include "host/ScreenSaverDefaults.h"
#include "platform/dbus/DBusBackends.h"
#include "platform/wayland/WaylandIdleBackends.h"
#include "platform/x11/X11IdleBackend.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The stored "Start after" minutes, read alone: the daemon opens no pack
// and makes no view.
SCONFIG StoredSettings()
{
    SCONFIG config;
    const ScreenSaverDefaults defaults =
        ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        if (s.m_pField != &SCONFIG::m_nStartAfter || !defaults.hasObjectForKey(s.m_pKey))
            continue;
        const long long value = defaults.integerForKey(s.m_pKey);
        config.m_nStartAfter = static_cast<int>(value < s.m_nMin ? s.m_nMin : value > s.m_nMax ? s.m_nMax : value);
    }
    return config;
}

// A Wayland session is watched through the compositor, never through
// XWayland's X server, which sees only the input of X clients (and which
// GNOME would start on the first connection just for the asking).
std::vector<const SSessionBackend*> SessionBackends(const SOptions& options)
{
    std::vector<const SSessionBackend*> backends;
    const bool wayland = options.m_bWayland || Env("WAYLAND_DISPLAY") || Env("WAYLAND_SOCKET");
    if (wayland)
    {
        backends.push_back(WaylandIdleNotifyBackend());
        backends.push_back(WaylandKdeIdleBackend());
    }
    std::string error;
    const SDBusBackends* dbus = LoadDBusBackends(error);
    if (!dbus)
        std::fprintf(stderr, "kestrune: %s; the daemon watches without D-Bus\n", error.c_str());
    if (dbus)
        backends.push_back(dbus->m_pMutterIdle);
    if (!wayland)
        backends.push_back(X11IdleBackend());
    if (dbus)
        backends.push_back(dbus->m_pSessionLocks);
    return backends;
}
}  // namespace

std::vector<std::string> SaverArguments(const SOptions& options)
{
    std::vector<std::string> args = {"--fullscreen"};
    for (size_t i = 0; i < g_nSettings; ++i)
    {
        const SSetting& s = g_Settings[i];
        if (!options.m_Overrides.IsSet(i) || s.m_nKind == kSettingMinutes)
            continue;
        const int value = options.m_Overrides.m_nValue[i];
        if (s.m_nKind == kSettingFlag)
            args.push_back(std::string("--") + (value ? s.m_pOption : s.m_pNegOption));
        else
        {
            args.push_back(std::string("--") + s.m_pOption);
            args.push_back(std::to_string(value));
        }
    }
    if (!options.m_PackPath.empty())
        args.insert(args.end(), {"--pack", options.m_PackPath});
    if (options.m_bWayland)
        args.push_back("--wayland");
    if (!options.m_Display.empty())
        args.insert(args.end(), {"--display", options.m_Display});
    if (!options.m_SoundOutput.empty())
        args.insert(args.end(), {"--sound-output", options.m_SoundOutput});
    return args;
}

int RunDaemon(const SOptions& options)
{
    if (!options.m_Display.empty())
        setenv("DISPLAY", options.m_Display.c_str(), 1);
    const int delay = IdleDelaySeconds(StoredSettings(), options.m_Overrides);
    CIdleDaemon daemon(SessionBackends(options), delay, SaverArguments(options));
    const std::string rival = daemon.FindRival();
    if (!rival.empty())
    {
        std::fprintf(stderr, "kestrune: %s already runs the screen saver in this session; the idle daemon is not "
                             "needed\n", rival.c_str());
        return 0;
    }
    const char* session = Env("WAYLAND_DISPLAY") ? Env("WAYLAND_DISPLAY") : Env("DISPLAY");
    const char* runtime = Env("XDG_RUNTIME_DIR");
    CSessionLockFile lock;
    if (lock.Acquire(runtime ? runtime : "", session ? session : "") == CSessionLockFile::kTaken)
    {
        std::fprintf(stderr, "kestrune: the idle daemon already runs in this session (pid %d)\n",
                     static_cast<int>(lock.Holder()));
        return 0;
    }
    std::string error;
    if (!daemon.Open(error))
    {
        std::fprintf(stderr, "kestrune: %s\n", error.c_str());
        return 1;
    }
    if (DaemonDebug())
        std::fprintf(stderr, "kestrune: daemon: the saver starts after %d s without input\n", delay);
    return daemon.Run();
}
