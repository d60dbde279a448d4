// RandR monitors and their change events; DPMS power levels.
#include "platform/x11/X11Monitors.h"

#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>

namespace
{
bool HasMonitors(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}
}  // namespace

std::vector<SScreenInfo> QueryScreens(Display* display)
{
    const bool monitors = HasMonitors(display);
    std::vector<SScreenInfo> screens;
    for (int s = 0; s < ScreenCount(display); ++s)
    {
        // The size is Xlib's stored one, current only once IsChange has passed on the screen
        // change. Below RandR 1.5 the monitor list stays empty.
        SScreenInfo info = {DisplayWidth(display, s), DisplayHeight(display, s), {}};
        if (monitors)
        {
            int count = 0;
            // True asks for active monitors only. The result can be null, hence the checks in the
            // loop and before the free.
            XRRMonitorInfo* list = XRRGetMonitors(display, RootWindow(display, s), True, &count);
            for (int i = 0; list && i < count; ++i)
                info.m_Monitors.push_back(SMonitor{list[i].x, list[i].y, list[i].width, list[i].height,
                                                   list[i].primary != 0, list[i].name});
            if (list)
                XRRFreeMonitors(list);
        }
        screens.push_back(info);
    }
    return screens;
}

CX11Monitors::CX11Monitors(Display* display) : m_pDisplay(display)
{
    int errorBase = 0;
    // The server assigns extension event numbers at run time, so IsChange adds this base to
    // RandR's own offsets.
    m_bRandr = XRRQueryExtension(display, &m_nRandrEventBase, &errorBase);
    int dpmsEvent = 0, dpmsError = 0;
    m_bDpms = DPMSQueryExtension(display, &dpmsEvent, &dpmsError) && DPMSCapable(display);
}

void CX11Monitors::SelectChanges()
{
    // Set before the RandR check, so the root's ConfigureNotify counts as a change even on a
    // server without RandR.
    m_bSelected = true;
    // A monitor set or deleted by a client (RandR 1.5) comes only as a
    // ConfigureNotify of the root window.
    for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
        XSelectInput(m_pDisplay, RootWindow(m_pDisplay, s), StructureNotifyMask);
    if (!m_bRandr)
        return;
    int major = 0, minor = 0;
    XRRQueryVersion(m_pDisplay, &major, &minor);
    int mask = RRScreenChangeNotifyMask;
    // CRTC and output events exist from RandR 1.2 on; a 1.1 server is asked for screen changes
    // alone.
    if (major > 1 || minor >= 2)
        mask |= RRCrtcChangeNotifyMask | RROutputChangeNotifyMask;
    for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
        XRRSelectInput(m_pDisplay, RootWindow(m_pDisplay, s), mask);
}

bool CX11Monitors::IsChange(XEvent& event) const
{
    // The host's own windows select StructureNotifyMask too, so their ConfigureNotify also arrives
    // here; only one for a root window is a change of monitors.
    if (event.type == ConfigureNotify)
    {
        for (int s = 0; s < ScreenCount(m_pDisplay); ++s)
            if (event.xconfigure.window == RootWindow(m_pDisplay, s))
                return m_bSelected;
        return false;
    }
    if (!m_bRandr)
        return false;
    if (event.type == m_nRandrEventBase + RRScreenChangeNotify)
    {
        // Xlib refreshes its stored screen size only through this call; without it DisplayWidth in
        // QueryScreens would give the old size.
        XRRUpdateConfiguration(&event);
        return true;
    }
    return event.type == m_nRandrEventBase + RRNotify;
}

bool CX11Monitors::PoweredOff() const
{
    if (!m_bDpms)
        return false;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    // The level counts only while DPMS is enabled; a failed query reads as powered on.
    return DPMSInfo(m_pDisplay, &level, &enabled) && enabled && level != DPMSModeOn;
}
