// CWaylandHost, the Wayland host engine, whose work is shared by three
// files: its views (WaylandViews.cpp: which outputs get one, making,
// starting, resizing and dropping them), its event loop (WaylandEventLoop.cpp:
// reading the compositor's events, input, signals, the connection's end) and
// its pacing (WaylandPacing.cpp: which view draws when). WaylandHost.cpp
// connects, checks what the compositor offers and runs it.
#pragma once

#include "host/KestruneScreenSaverView.h"
#include "platform/common/BatteryPolicy.h"
#include "platform/common/HeapTrim.h"
#include "platform/common/RunOptions.h"
#include "platform/wayland/WaylandRegistry.h"
#include "platform/wayland/WaylandSurface.h"

#include <csignal>
#include <memory>
#include <string>
#include <vector>

// Pointer motion ends full screen only this long after the first surface
// is shown.
const double kMotionGrace = 1.0;
// The longest the next scene load waits for the running views to draw a
// frame after the last one.
const double kLoadBreath = 0.1;

struct SWaylandView
{
    std::unique_ptr<CWaylandSurface> m_pSurface;
    KestruneScreenSaverView* m_pView = nullptr;
    int m_nIndex = 0;
    bool m_bMain = false;
    long m_nFrames = 0;
    double m_dNext = 0;   // the next frame's deadline
    double m_dAsked = 0;  // when the pending frame callback was asked for; 0 once seen
    double m_dDrawn = 0;      // when the last frame was drawn
    double m_dLongestGap = 0; // the longest time between two frames
};

class CWaylandHost
{
public:
    CWaylandHost(wl_display* display, const SOptions& options);
    ~CWaylandHost();

    // A message on stderr and false when the compositor lacks what the mode
    // needs or EGL cannot draw there.
    bool Setup();
    // The exit status.
    int Run();

private:
    // Outputs the views are made for.
    bool _Wanted(const SWaylandOutput& output) const;
    const SWaylandOutput* _MainOutput() const;
    bool _IsMain(const SWaylandOutput& output) const;
    SRect _Frame(const SWaylandView& view) const;

    // Follows the outputs, makes, shows, starts (one a call), resizes and
    // drops views. False when a view cannot be made.
    bool _Update();
    void _ForgetGoneOutputs();
    void _ChooseMain();
    void _MoveMain();
    void _AddOutputSurfaces();
    void _DropClosedSurfaces();
    void _ShowBlack();
    bool _StartOrResize();
    // A configured surface waits for its view.
    bool _WaitingToStart() const;
    // The next load may begin: every running view (but starting) has drawn
    // since the last one, or kLoadBreath has passed.
    bool _MayLoad(const SWaylandView* starting = nullptr) const;
    bool _FirstFrameWaits(const SWaylandView& view) const;
    bool _StartView(SWaylandView& view);
    void _DropView(size_t index);
    void _DrawDue();
    double _Interval(const SWaylandView& view, double now);
    // Seconds until the next frame is due, -1 when no view waits for time.
    double _Timeout() const;
    double _HiddenFrom() const;
    void _FollowShown();
    // Reads and dispatches the compositor's events, waiting at most timeout
    // seconds (forever when negative); false when the connection is lost.
    bool _Dispatch(double timeout);
    void _LookAtInput();
    void _Report(const SWaylandView& view, const char* what) const;

    wl_display* m_pDisplay;
    const SOptions& m_Options;
    std::unique_ptr<CWaylandRegistry> m_pRegistry;
    std::vector<std::unique_ptr<SWaylandView>> m_Views;
    bool m_bFullscreen;
    bool m_bLocker;              // on a locker's socket: one output, no input
    std::string m_LockerOutput;  // SWAYLOCK_PLUGIN_OUTPUT_NAME
    // The output whose view plays sound: by name, or, from a compositor
    // that gives outputs no names, the first one.
    bool m_bMainChosen = false;
    std::string m_MainName;
    const SWaylandOutput* m_pMainOutput = nullptr;
    int m_nNextIndex = 0;
    double m_dShown = 0;  // when the first surface was mapped, 0 before
    double m_dLoaded = 0; // when the last scene load returned
    bool m_bLooping = false;
    sigset_t m_LoopMask;  // the signal mask outside the loop's blocked stretches
    bool m_bQuit = false;
    bool m_bFailed = false;
    bool m_bSoundPaused = false;  // no view is shown
    int m_nLostError = 0;  // errno of a failed write, which the display does not keep
    CBatteryPolicy m_Battery;
    CHeapTrim m_HeapTrim;
};
