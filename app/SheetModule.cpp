// Loading the settings sheet's toolkit module.
#include "app/ModuleLoader.h"
#include "host/ConfigureSheet.h"

// Fetches the module's entry function and calls it for the backend; a failed load keeps
// LoadModuleEntry's message, while an entry that returns null gets one here.
const SSheetBackend* LoadSheetBackend(std::string& error)
{
    PSheetEntry entry = reinterpret_cast<PSheetEntry>(
        LoadModuleEntry(KESTRUNE_SHEET_MODULE, KESTRUNE_SHEET_ENTRY, "settings sheet module", error));
    const SSheetBackend* backend = entry ? entry() : nullptr;
    if (entry && !backend)
        error = std::string(KESTRUNE_SHEET_MODULE) + " is not the settings sheet module";
    return backend;
}
