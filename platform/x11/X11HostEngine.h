// The X11 host engine, shared by its files: the views (X11HostViews.cpp),
// the event loop (X11HostEvents.cpp) and the pacing of frames
// (X11HostPacing.cpp). Only the X11 host includes this.
#pragma once

#include "host/KestruneScreenSaverView.h"
#include "platform/common/BatteryPolicy.h"
#include "platform/common/HeapTrim.h"
#include "platform/common/RunOptions.h"
#include "platform/common/ScreenLayout.h"
#include "platform/x11/X11Monitors.h"

#include <X11/Xlib.h>

#include <vector>

// How often the host asks about what no event tells: DPMS, and windows
// whose ancestors were unmapped.
inline constexpr double kPollSeconds = 1.0;
// How long after a change of monitors pointer motion is not taken for the
// user's (the pointer position is read again when it ends).
inline constexpr double kMotionGraceSeconds = 0.5;

struct SHostedView
{
    KestruneScreenSaverView* m_pView;
    int m_nIndex;  // its number in the diagnostic lines, in the order views are made
    int m_nScreen;
    Window m_nWindow;
    bool m_bOwnWindow;
    Colormap m_nColormap;
    SMonitor m_Monitor;  // full screen: the monitor it covers
    long m_nFrames;
    bool m_bStarted;
    bool m_bViewable;  // mapped, and its ancestors too
    bool m_bObscured;  // fully covered by other windows
    bool m_bDrawn;     // drawn at the last tick

    bool CanBeSeen() const { return m_bViewable && !m_bObscured; }
};

class CX11Host
{
public:
    CX11Host(Display* display, const SOptions& options)
        : m_pDisplay(display), m_Options(options), m_Layout(QueryScreens(display)), m_Monitors(display)
    {
        m_nDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    }
    ~CX11Host();

    // A message on stderr and false when a view or window cannot be made.
    bool Setup();
    void Run();

private:
    bool _AddForeignWindow(Window window);
    bool _AddOwnWindow(int screen, const SMonitor& area, const SRect& frame, bool fullscreen);
    bool _AddMonitorView(int screen, const SMonitor& monitor);
    bool _AddView(int screen, Window window, const SRect& frame, bool ownWindow, Colormap colormap);
    void _StartView(SHostedView& v);
    void _RemoveView(size_t index);
    void _GrabInput();
    void _ReadPointer();
    void _HandleEvent(XEvent& event);
    void _UpdateMonitors();
    void _Poll();
    void _SleepUntilEvent(double seconds);
    void _DrawFrames();
    void _ReportResources(double seconds);
    double _TickInterval(double now);

    Display* m_pDisplay;
    const SOptions& m_Options;
    CScreenLayout m_Layout;
    CX11Monitors m_Monitors;
    CBatteryPolicy m_Battery;
    CHeapTrim m_HeapTrim;
    Atom m_nDeleteWindow;
    std::vector<SHostedView> m_Views;
    int m_nNextIndex = 0;
    bool m_bQuit = false;
    bool m_bPointerMoved = false;
    bool m_bMonitorsChanged = false;
    double m_dMotionIgnoredUntil = 0;  // the server moves the pointer itself when monitors change
    bool m_bPoweredOff = false;
    bool m_bSoundPaused = false;  // no view can be seen
    int m_nPointerX = -1;
    int m_nPointerY = -1;
};
