// Holds the build-time pack password; it reaches this one file only.
#include "resources/PackPassword.h"

#ifndef KESTRUNE_PACK_PASSWORD
#error "KESTRUNE_PACK_PASSWORD must be defined by the build"
#endif

const char* PackPassword()
{
    return KESTRUNE_PACK_PASSWORD;
}
