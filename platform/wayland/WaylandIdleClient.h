// CWaylandIdleClient: the idle daemon's own small connection to the
// compositor, for one idle protocol: the connection, the first seat and one
// global of the protocol, and the daemon's poll loop's share of the
// connection. No surfaces: the daemon shows nothing itself.
#pragma once

#include <wayland-client.h>

#include <poll.h>
#include <string>

class CWaylandIdleClient
{
public:
    CWaylandIdleClient() = default;
    ~CWaylandIdleClient();
    CWaylandIdleClient(const CWaylandIdleClient&) = delete;
    CWaylandIdleClient& operator=(const CWaylandIdleClient&) = delete;

    // Connects ($WAYLAND_DISPLAY or $WAYLAND_SOCKET) and binds the global
    // of that interface (at most that version) and a seat; false, with
    // why, when there is no compositor or it lacks either.
    bool Connect(const wl_interface* interface, uint32_t version, std::string& why);
    void* Global() const { return m_pGlobal; }
    wl_seat* Seat() const { return m_pSeat; }
    wl_display* Display() const { return m_pDisplay; }

    // The loop's share: the display's descriptor after reading what is
    // queued, then the events read and dispatched. Dispatch is false when
    // the connection is lost.
    int Prepare(pollfd* fds, int max);
    bool Dispatch(const pollfd* fds, int count);

private:
    static void _OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void _OnGlobalRemove(void*, wl_registry*, uint32_t) {}

    wl_display* m_pDisplay = nullptr;
    wl_registry* m_pRegistry = nullptr;
    wl_seat* m_pSeat = nullptr;
    void* m_pGlobal = nullptr;
    const wl_interface* m_pInterface = nullptr;
    uint32_t m_nVersion = 1;
    bool m_bReading = false;
    bool m_bLost = false;
};
