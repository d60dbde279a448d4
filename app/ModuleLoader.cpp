// One way to load the program's modules: find, dlopen, look up the entry.
#include "app/ModuleLoader.h"

#include "host/Bundle.h"

#include <dlfcn.h>

// Resolves fileName to a path through the main bundle, opens that file and returns the address
// found for entryName, with a different message in error for each step that can fail.
void* LoadModuleEntry(const char* fileName, const char* entryName, const char* what, std::string& error)
{
    const std::string path = CBundle::mainBundle().pathForModule(fileName);
    if (path.empty())
    {
        std::string places;
        for (const std::string& place : CBundle::mainBundle().searchedPathsForModule(fileName))
            places += (places.empty() ? "" : " or ") + place;
        error = std::string("the ") + what + " is missing (no " + places + ")";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
    {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    void* entry = dlsym(module, entryName);
    if (!entry)
        error = path + " is not the " + what;
    return entry;
}
