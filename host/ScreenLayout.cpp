// Mapping screen coordinates to the host's global coordinates.
#include "host/ScreenLayout.h"

#include <cstddef>

// Places the monitors of several X screens in one coordinate system. The constructor stores an
// origin, GlobalFrame lines the screens up by width and subtracts that origin, and Monitors gives
// the list of areas for which frames can be made. Without screens, or without monitors on the
// first, the origin stays (0, 0).
CScreenLayout::CScreenLayout(const std::vector<SScreenInfo>& screens)
    : m_Screens(screens), m_nOriginX(0), m_nOriginY(0)
{
    if (screens.empty() || screens[0].m_Monitors.empty())
        return;
    const SMonitor* main = &screens[0].m_Monitors[0];
    for (const SMonitor& m : screens[0].m_Monitors)
        if (m.m_bPrimary)
        {
            main = &m;
            break;
        }
    m_nOriginX = main->x;
    m_nOriginY = main->y;
}

SRect CScreenLayout::GlobalFrame(int screen, int x, int y, int width, int height) const
{
    // Screen 0 first, every later screen to the right of the one before.
    long offset = 0;
    // With screen 0 1920 wide and the origin at (0, 0), x = 100 on screen 1 becomes 2020.
    for (int s = 0; s < screen && s < static_cast<int>(m_Screens.size()); ++s)
        offset += m_Screens[static_cast<size_t>(s)].m_nWidth;
    return SRect{static_cast<double>(offset + x - m_nOriginX), static_cast<double>(y - m_nOriginY),
                 static_cast<double>(width), static_cast<double>(height)};
}

std::vector<SMonitor> CScreenLayout::Monitors(int screen) const
{
    const SScreenInfo& info = m_Screens[static_cast<size_t>(screen)];
    std::vector<SMonitor> monitors;
    for (const SMonitor& m : info.m_Monitors)
    {
        if (m.width <= 0 || m.height <= 0)
            continue;
        bool duplicate = false;
        for (SMonitor& seen : monitors)
            if (seen.x == m.x && seen.y == m.y && seen.width == m.width && seen.height == m.height)
            {
                // The first copy stays, and is primary if either one was.
                seen.m_bPrimary = seen.m_bPrimary || m.m_bPrimary;
                duplicate = true;
            }
        if (!duplicate)
            monitors.push_back(m);
    }
    // A list with nothing but empty rectangles ends here too.
    if (monitors.empty())
        monitors.push_back(SMonitor{0, 0, info.m_nWidth, info.m_nHeight, false});
    return monitors;
}
