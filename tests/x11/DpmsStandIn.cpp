// A stand-in for the DPMS calls of libXext, preloaded into the program by
// the dark-screen test: Xvfb has no DPMS, and the X servers here that have
// it need a real display device. The power level comes from the file that
// KESTRUNE_TEST_DPMS_LEVEL names: "off" while the test wants the monitors
// dark, anything else (or no file) on.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

Bool DPMSQueryExtension(Display*, int* eventBase, int* errorBase)
{
    *eventBase = 0;
    *errorBase = 0;
    return True;
}

Bool DPMSCapable(Display*)
{
    return True;
}

Status DPMSInfo(Display*, CARD16* level, BOOL* enabled)
{
    char text[8] = {};
    const char* path = std::getenv("KESTRUNE_TEST_DPMS_LEVEL");
    if (FILE* file = path ? std::fopen(path, "r") : nullptr)
    {
        size_t n = std::fread(text, 1, sizeof(text) - 1, file);
        text[n] = 0;
        std::fclose(file);
    }
    *level = std::strncmp(text, "off", 3) == 0 ? DPMSModeOff : DPMSModeOn;
    *enabled = True;
    return 1;
}
