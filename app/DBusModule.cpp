// Loading the idle daemon's D-Bus module with dlopen.
#include "host/Bundle.h"
#include "platform/dbus/DBusBackends.h"

#include <dlfcn.h>

const SDBusBackends* LoadDBusBackends(std::string& error)
{
    const std::string path = CBundle::mainBundle().pathForModule(KESTRUNE_DBUS_MODULE);
    if (path.empty())
    {
        error = std::string("the D-Bus module ") + KESTRUNE_DBUS_MODULE + " is missing";
        return nullptr;
    }
    // Kept loaded for the life of the process.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    PDBusEntry entry = reinterpret_cast<PDBusEntry>(dlsym(module, KESTRUNE_DBUS_ENTRY));
    const SDBusBackends* backends = entry ? entry() : nullptr;
    if (!backends)
        error = path + " is not the D-Bus module";
    return backends;
}
