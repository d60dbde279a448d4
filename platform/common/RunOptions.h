// What one run of the kestrune program was asked to do: the mode, where it
// draws, the render's size and clock, and the settings' overrides. The
// program's command line fills it; every host reads it.
#pragma once

#include "host/Settings.h"

#include <string>

enum EHostMode
{
    kModeWindow,      // one view in a window of its own
    kModeFullscreen,  // one view per monitor of every screen
    kModeRoot,        // $XSCREENSAVER_WINDOW, or the root window
    kModeWindowId,    // an existing window (the settings dialog's preview)
    kModeRender,      // offscreen, to PNG files
    kModeModelSheet,  // offscreen, the pack's model alone, to one PNG
    kModeConfigure,   // the settings sheet
    kModeRegister,    // add the saver to the user's XScreenSaver programs
    kModeDaemon,      // watch the session and run the saver when it is idle
};

struct SOptions
{
    EHostMode m_nMode = kModeWindow;
    unsigned long m_nWindowId = 0;
    int m_nPreview = -1;  // -1 unset, 0 --no-preview, 1 --preview
    std::string m_Display;
    bool m_bWayland = false;       // --wayland: a window or full screen on the Wayland compositor
    std::string m_SoundOutput;     // --sound-output: the output whose view plays sound (Wayland)
    std::string m_RenderPath;  // --render's or --model-sheet's output
    int m_nWidth = 1280;
    int m_nHeight = 720;
    // -geometry's position of the window: from the right or bottom edge
    // when the flag says so.
    bool m_bPositionGiven = false;
    int m_nX = 0;
    int m_nY = 0;
    bool m_bXFromRight = false;
    bool m_bYFromBottom = false;
    int m_nDelay = -1;           // -delay: microseconds between frames; -1: the view's own 1/30 s
    bool m_bShowFps = false;     // -fps: frame rate and CPU load overlay
    int m_nFrames = 1;
    double m_dFrameRate = 30.0;
    double m_dStartTime = 0.0;
    std::string m_PackPath;
    SSettingOverrides m_Overrides;

    // Whether the view is the preview thumbnail: --preview, or -window-id
    // (alone or with -root) unless --no-preview.
    bool IsPreview() const { return m_nPreview == 1 || (m_nPreview == -1 && m_nMode == kModeWindowId); }
};

// A window id as X tools print it: "0x…" hexadecimal or decimal, at most
// 32 bits; false when it is neither.
bool ParseWindowNumber(const char* text, unsigned long& value);
// The same, 0 when bad.
unsigned long ParseWindowId(const char* text);
