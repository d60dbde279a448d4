// Loading the settings sheet's toolkit module with dlopen.
#include "host/Bundle.h"
#include "host/ConfigureSheet.h"

#include <dlfcn.h>

const SSheetBackend* LoadSheetBackend(std::string& error)
{
    const std::string path = CBundle::mainBundle().pathForModule(KESTRUNE_SHEET_MODULE);
    if (path.empty())
    {
        std::string places;
        for (const std::string& place : CBundle::mainBundle().searchedPathsForModule(KESTRUNE_SHEET_MODULE))
            places += (places.empty() ? "" : " or ") + place;
        error = "the settings sheet module is missing (no " + places + ")";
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
    PSheetEntry entry = reinterpret_cast<PSheetEntry>(dlsym(module, KESTRUNE_SHEET_ENTRY));
    const SSheetBackend* backend = entry ? entry() : nullptr;
    if (!backend)
        error = path + " is not the settings sheet module";
    return backend;
}
