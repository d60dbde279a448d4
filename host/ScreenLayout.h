// Global coordinates across the X screens of one display. The primary
// monitor of the default screen has its top-left corner at (0, 0); without a
// primary monitor, the default screen's own (0, 0) is the origin. Screens lie
// side by side in screen-number order, so no view on another screen ever
// gets the origin (0, 0).
#pragma once

#include "host/ScreenSaverView.h"

#include <vector>

struct SMonitor
{
    int x;
    int y;
    int width;
    int height;
    bool m_bPrimary;
};

struct SScreenInfo
{
    int m_nWidth;
    int m_nHeight;
    std::vector<SMonitor> m_Monitors;  // empty: the whole screen is one monitor
};

class CScreenLayout
{
public:
    CScreenLayout(const std::vector<SScreenInfo>& screens, int defaultScreen);

    // The global frame of a rectangle given in the root coordinates of screen.
    SRect GlobalFrame(int screen, int x, int y, int width, int height) const;
    // The monitors of a screen, without duplicates of the same rectangle
    // (mirrored outputs), the whole screen when it lists none.
    std::vector<SMonitor> Monitors(int screen) const;

private:
    std::vector<SScreenInfo> m_Screens;
    int m_nDefaultScreen;
    int m_nOriginX;  // of the default screen's primary monitor
    int m_nOriginY;
};
