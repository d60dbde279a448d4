// Mapping screen coordinates to the host's global coordinates.
#include "host/ScreenLayout.h"

#include <cstddef>

CScreenLayout::CScreenLayout(const std::vector<SScreenInfo>& screens, int defaultScreen)
    : m_Screens(screens), m_nDefaultScreen(defaultScreen), m_nOriginX(0), m_nOriginY(0)
{
    if (defaultScreen < 0 || defaultScreen >= static_cast<int>(screens.size()))
        return;
    for (const SMonitor& m : screens[static_cast<size_t>(defaultScreen)].m_Monitors)
        if (m.m_bPrimary)
        {
            m_nOriginX = m.x;
            m_nOriginY = m.y;
            break;
        }
}

SRect CScreenLayout::GlobalFrame(int screen, int x, int y, int width, int height) const
{
    // Screens before the default one lie to its left, later ones to its right.
    long offset = 0;
    if (screen < m_nDefaultScreen)
        for (int s = screen; s < m_nDefaultScreen; ++s)
            offset -= m_Screens[static_cast<size_t>(s)].m_nWidth;
    else
        for (int s = m_nDefaultScreen; s < screen; ++s)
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
                seen.m_bPrimary = seen.m_bPrimary || m.m_bPrimary;
                duplicate = true;
            }
        if (!duplicate)
            monitors.push_back(m);
    }
    if (monitors.empty())
        monitors.push_back(SMonitor{0, 0, info.m_nWidth, info.m_nHeight, false});
    return monitors;
}
