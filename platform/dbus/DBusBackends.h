// The idle daemon's D-Bus sources: GNOME's idle monitor (the idle source of
// GNOME, on X11 and Wayland alike) and the session's locks and inhibitors
// (GNOME's screen shield, logind), one file each. They are built as the
// module kestrune-dbus.so, which only kestrune --daemon loads (with
// dlopen), so that the saver itself starts without GLib's libraries.
#pragma once

#include "daemon/SessionWatch.h"

#include <string>

struct SDBusBackends
{
    const SSessionBackend* m_pMutterIdle;
    const SSessionBackend* m_pSessionLocks;
};

// The module's one entry point, looked up by this name.
#define KESTRUNE_DBUS_ENTRY "KestruneDBusBackends"
extern "C" typedef const SDBusBackends* (*PDBusEntry)();

const SSessionBackend* MutterIdleBackend();
const SSessionBackend* SessionLocksBackend();

// Loads the module (next to the program, then in the installed module
// folder); null, with the reason in error, when it cannot.
const SDBusBackends* LoadDBusBackends(std::string& error);
