// The D-Bus module's entry point.
#include "platform/dbus/DBusBackends.h"

extern "C" __attribute__((visibility("default"))) const SDBusBackends* KestruneDBusBackends()
{
    static const SDBusBackends backends = {MutterIdleBackend(), SessionLocksBackend()};
    return &backends;
}
