// Mapping screen coordinates to the host's global coordinates.
#include "platform/common/ScreenLayout.h"

#include <cstddef>

CScreenLayout::CScreenLayout(const std::vector<SScreenInfo>& screens)
    : m_Screens(screens), m_nOriginX(0), m_nOriginY(0)
{
    if (screens.empty() || screens[0].m_Monitors.empty())
        return;
    // Of the monitors that get views: the primary, else the first.
    const std::vector<SMonitor> monitors = Monitors(0);
    const SMonitor* main = &monitors[0];
    for (const SMonitor& m : monitors)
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
    for (int s = 0; s < screen && s < static_cast<int>(m_Screens.size()); ++s)
        offset += m_Screens[static_cast<size_t>(s)].m_nWidth;
    return SRect{static_cast<double>(offset + x - m_nOriginX), static_cast<double>(y - m_nOriginY),
                 static_cast<double>(width), static_cast<double>(height)};
}

std::vector<SMonitor> CScreenLayout::Monitors(int screen) const
{
    const SScreenInfo& info = m_Screens[static_cast<size_t>(screen)];
    const std::vector<SMonitor>& all = info.m_Monitors;
    std::vector<SMonitor> monitors;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const SMonitor& m = all[i];
        if (m.width <= 0 || m.height <= 0)
            continue;
        // Inside another one (of two equal ones, the first stays).
        bool inside = false;
        for (size_t j = 0; j < all.size() && !inside; ++j)
            inside = j != i && all[j].width > 0 && all[j].height > 0 && all[j].Contains(m) &&
                     (!all[j].SameArea(m) || j < i);
        if (!inside)
            monitors.push_back(m);
    }
    // A primary that lies inside another passes the flag to it.
    for (const SMonitor& m : all)
        if (m.m_bPrimary)
            for (SMonitor& kept : monitors)
                if (kept.Contains(m))
                    kept.m_bPrimary = true;
    if (monitors.empty())
        monitors.push_back(SMonitor{0, 0, info.m_nWidth, info.m_nHeight, false});
    return monitors;
}
