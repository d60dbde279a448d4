// Global coordinates across the X screens of one display. The primary
// monitor of screen 0 has its top-left corner at (0, 0); without a primary,
// screen 0's first monitor does, and without monitors screen 0's own (0, 0).
// Screens lie side by side in screen-number order, so no view on another
// screen ever gets the origin (0, 0), whichever screen DISPLAY names: with
// one process per screen, exactly one view is the main display.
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
    unsigned long m_nName = 0;  // the server's name for it (an atom), 0 when it has none

    bool SameArea(const SMonitor& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool Contains(const SMonitor& o) const
    {
        return o.x >= x && o.y >= y && o.x + o.width <= x + width && o.y + o.height <= y + height;
    }
    // The same monitor in another list: by name when both have one, else by area.
    bool SameMonitor(const SMonitor& o) const { return m_nName && o.m_nName ? m_nName == o.m_nName : SameArea(o); }
};

struct SScreenInfo
{
    int m_nWidth;
    int m_nHeight;
    std::vector<SMonitor> m_Monitors;  // in the server's order; empty: the whole screen is one monitor
};

class CScreenLayout
{
public:
    explicit CScreenLayout(const std::vector<SScreenInfo>& screens);

    // The global frame of a rectangle given in the root coordinates of screen.
    SRect GlobalFrame(int screen, int x, int y, int width, int height) const;
    // The monitors of a screen without those that lie wholly inside another
    // (mirrored outputs, also at a smaller size: the larger one's view
    // covers them), the whole screen when it lists none.
    std::vector<SMonitor> Monitors(int screen) const;
    // Puts the origin at this corner of screen 0, where the main display's
    // view already is, so that monitors that come later never take it.
    void KeepOrigin(int x, int y)
    {
        m_nOriginX = x;
        m_nOriginY = y;
    }

private:
    std::vector<SScreenInfo> m_Screens;
    int m_nOriginX;  // of screen 0's main monitor
    int m_nOriginY;
};
