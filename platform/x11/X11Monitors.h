// The monitors of every X screen through RandR, the events that tell of
// their changes, and whether DPMS has powered them off.
#pragma once

#include "platform/common/ScreenLayout.h"

#include <X11/Xlib.h>

#include <vector>

// Every screen's size and monitors (RandR 1.5), in the server's order.
std::vector<SScreenInfo> QueryScreens(Display* display);

class CX11Monitors
{
public:
    explicit CX11Monitors(Display* display);

    // Asks every screen's root for the events that tell of changed
    // monitors: RandR's (the screen's size, its CRTCs and outputs) and the
    // root's ConfigureNotify (monitors that clients set or delete).
    void SelectChanges();
    // True for one of those events once they were asked for; Xlib's idea
    // of the screen size is brought up to date with it.
    bool IsChange(XEvent& event) const;

    // Whether the server has DPMS, and whether it now has the monitors in
    // standby, suspend or off (a round trip: ask about once a second).
    bool HasDpms() const { return m_bDpms; }
    bool PoweredOff() const;

private:
    Display* m_pDisplay;
    bool m_bSelected = false;
    bool m_bRandr = false;
    int m_nRandrEventBase = 0;
    bool m_bDpms = false;
};
