// The settings sheet as a program: a view without a context reads the store,
// shows its sheet and stores what the sheet shows when it closes. Run-only
// options (--sound, --volume, ...) play no part here.
#include "app/Configure.h"

#include "host/KestruneScreenSaverView.h"
#include "host/ScreenSaverDefaults.h"
#include "host/Bundle.h"

#include <cstdio>
#include <cstdlib>

int RunConfigure(const SOptions& options)
{
    std::string error;
    const SSheetBackend* backend = LoadSheetBackend(error);
    if (!backend)
    {
        std::fprintf(stderr, "kestrune: %s\n", error.c_str());
        return 1;
    }
    const char* display = options.m_Display.empty() ? nullptr : options.m_Display.c_str();
    if (!backend->Open(display))
    {
        const char* shown = display ? display : std::getenv("DISPLAY");
        std::fprintf(stderr, "kestrune: cannot open display '%s'\n", shown ? shown : "");
        return 1;
    }
    KestruneScreenSaverView view(SViewTarget{nullptr, nullptr, 0});
    view.setSheetBackend(backend);
    view.readDefaults();
    SSheet* sheet = view.configureSheet();
    if (!sheet)
    {
        std::fprintf(stderr, "kestrune: cannot make the settings sheet\n");
        return 1;
    }
    view.SheetBackend()->Run(sheet);
    if (!view.AutostartError().empty())
    {
        std::fprintf(stderr, "kestrune: %s\n", view.AutostartError().c_str());
        return 1;
    }
    if (!view.SheetSaved())
    {
        std::fprintf(stderr, "kestrune: cannot write the settings to %s\n",
                     ScreenSaverDefaults::pathForModule(CBundle::mainBundle().bundleIdentifier()).c_str());
        return 1;
    }
    return 0;
}
