// kestrune: the program that hosts the saver's views. It plays the screen
// saver engine's part: makes the views, starts them, ticks them, stops them.
#include "host/Bundle.h"
#include "app/Configure.h"
#include "app/Daemon.h"
#include "app/HostChoice.h"
#include "platform/common/HostViews.h"
#include "platform/offscreen/ModelSheet.h"
#include "app/Options.h"
#include "platform/offscreen/Render.h"
#include "app/SoundEnvironment.h"
#include "platform/common/Ticker.h"
#include "platform/wayland/WaylandHost.h"
#include "platform/x11/X11Host.h"
#include "platform/x11/XScreenSaverList.h"

#include <cstdio>
#include <new>
#include <sys/stat.h>

int main(int argc, char* argv[])
{
    SOptions options;
    std::string error;
    switch (ParseOptions(argc, argv, options, error))
    {
    case kParseHelp:
        if (!options.m_PackPath.empty())
            CBundle::mainBundle().setResourcePath("media", "dat", options.m_PackPath);
        std::fputs(UsageText(CBundle::mainBundle().searchedPathsForResource("media", "dat")).c_str(), stdout);
        return 0;
    case kParseVersion:
        std::printf("kestrune %s\n", CBundle::mainBundle().objectForInfoDictionaryKey("CFBundleVersion").c_str());
        return 0;
    case kParseError:
        std::fprintf(stderr, "kestrune: %s (see --help)\n", error.c_str());
        return 2;
    case kParseRun:
        break;
    }

    if (!options.m_PackPath.empty())
    {
        struct stat st;
        if (stat(options.m_PackPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            std::fprintf(stderr, "kestrune: no pack file at %s\n", options.m_PackPath.c_str());
            return 1;
        }
        CBundle::mainBundle().setResourcePath("media", "dat", options.m_PackPath);
    }

    InstallStopSignals();
    if (DebugViews())
        std::fputs("kestrune: stop signals handled\n", stderr);
    // Memory that runs out outside a scene's load (which shows the error
    // picture instead) ends the run with a message rather than an abort.
    try
    {
        if (options.m_nMode == kModeConfigure)
            return RunConfigure(options);
        if (options.m_nMode == kModeRegister)
            return RunRegister();
        if (options.m_nMode == kModeDaemon)
            return RunDaemon(options);
        if (options.m_nMode == kModeRender)
            return RunRender(options);
        if (options.m_nMode == kModeModelSheet)
            return RunModelSheet(options);
        // Before the first view (and any thread of the GL driver) starts.
        PrepareSoundEnvironment();
        switch (ChooseHost(options, error))
        {
        case kHostWayland:
            return RunWayland(options);
        case kHostX11:
            return RunX11(options);
        case kHostNone:
            break;
        }
        std::fprintf(stderr, "kestrune: %s\n", error.c_str());
        return 1;
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("kestrune: out of memory\n", stderr);
        return 1;
    }
}
