// CWaylandRegistry: the compositor's globals as the Wayland host uses them:
// the shells and scale protocols it binds, the outputs as they come and go,
// and the seats with their input.
#pragma once

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSeat.h"

#include <memory>
#include <vector>

class CWaylandRegistry
{
public:
    // hideCursor: the seats hide the pointer over our surfaces (full
    // screen); ignoreLayerShell: bind no layer shell even where there is one.
    CWaylandRegistry(wl_display* display, bool hideCursor, bool ignoreLayerShell);
    ~CWaylandRegistry();
    CWaylandRegistry(const CWaylandRegistry&) = delete;
    CWaylandRegistry& operator=(const CWaylandRegistry&) = delete;

    // Binds the globals there are and reads what the outputs and seats say
    // about themselves; false when the connection fails.
    bool Bind();
    const SWaylandGlobals& Globals() const { return m_Globals; }
    // In the registry's order; a removed output stays, m_bGone, until the
    // host has dropped its views and calls ReleaseOutput.
    const std::vector<std::unique_ptr<SWaylandOutput>>& Outputs() const { return m_Outputs; }
    void ReleaseOutput(const SWaylandOutput* output);
    const std::vector<std::unique_ptr<CWaylandSeat>>& Seats() const { return m_Seats; }
    // Pointer motion before this time (of MonotonicTime) does not count, on the
    // seats there are and those still to come.
    void SetMotionGrace(double until);
    // After our surfaces were mapped: the compositor moves the keyboard
    // among them (a leave, then an enter on another of ours), and those
    // events all come before its answer to a sync sent now. Until that
    // answer, a keyboard leave is not another client taking the keyboard.
    void SettleFocus();
    // Input is not looked at for this long after an output came or went.
    void SetOutputGrace(double seconds) { m_dOutputGrace = seconds; }

private:
    static void _OnSettled(void* data, wl_callback* callback, uint32_t);
    void _SetSettling(bool settling);
    void _OutputsChanged();
    static void _OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void _OnGlobalRemove(void* data, wl_registry*, uint32_t name);
    static void _OnPing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
    static void _OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                            const char*, int32_t);
    static void _OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t);
    static void _OnDone(void* data, wl_output*);
    static void _OnScale(void* data, wl_output*, int32_t factor);
    static void _OnName(void* data, wl_output*, const char* name);
    static void _OnDescription(void*, wl_output*, const char*) {}

    wl_registry* m_pRegistry = nullptr;
    SWaylandGlobals m_Globals;
    std::vector<std::unique_ptr<SWaylandOutput>> m_Outputs;
    std::vector<std::unique_ptr<CWaylandSeat>> m_Seats;
    bool m_bHideCursor;
    bool m_bIgnoreLayerShell;
    double m_dMotionFrom = 0;
    double m_dOutputGrace = 0;
    wl_callback* m_pSettle = nullptr;  // the sync SettleFocus waits for
};
