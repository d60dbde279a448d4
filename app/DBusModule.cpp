// Loading the idle daemon's D-Bus module.
#include "app/ModuleLoader.h"
#include "platform/dbus/DBusBackends.h"

const SDBusBackends* LoadDBusBackends(std::string& error)
{
    PDBusEntry entry =
        reinterpret_cast<PDBusEntry>(LoadModuleEntry(KESTRUNE_DBUS_MODULE, KESTRUNE_DBUS_ENTRY, "D-Bus module", error));
    const SDBusBackends* backends = entry ? entry() : nullptr;
    // This message is only for an entry point that was found but returned null; after a failed
    // lookup, error is left as LoadModuleEntry leaves it.
    if (entry && !backends)
        error = std::string(KESTRUNE_DBUS_MODULE) + " is not the D-Bus module";
    return backends;
}
