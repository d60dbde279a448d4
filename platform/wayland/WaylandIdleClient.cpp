// The idle daemon's connection to the compositor.
#include "platform/wayland/WaylandIdleClient.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CWaylandIdleClient::~CWaylandIdleClient()
{
    // Without a display, Connect made none of the other objects either.
    if (!m_pDisplay)
        return;
    // A read announced by Prepare is still open if no Dispatch followed it.
    if (m_bReading)
        wl_display_cancel_read(m_pDisplay);
    // The compositor drops the client's watches when it disconnects; the
    // proxies are ours to free.
    if (m_pGlobal)
        wl_proxy_destroy(static_cast<wl_proxy*>(m_pGlobal));
    if (m_pSeat)
        wl_seat_destroy(m_pSeat);
    if (m_pRegistry)
        wl_registry_destroy(m_pRegistry);
    wl_display_disconnect(m_pDisplay);
}

// Runs within Connect's roundtrip, once per global announced. The first match of each kind is kept
// and later seats are ignored. The bound version is the lower of the two: asked for 1 where the
// compositor has 2, it binds 1.
void CWaylandIdleClient::_OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                   uint32_t version)
{
    CWaylandIdleClient* self = static_cast<CWaylandIdleClient*>(data);
    if (!self->m_pSeat && std::strcmp(interface, wl_seat_interface.name) == 0)
        self->m_pSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!self->m_pGlobal && std::strcmp(interface, self->m_pInterface->name) == 0)
        self->m_pGlobal = wl_registry_bind(registry, name, self->m_pInterface, std::min(version, self->m_nVersion));
}

bool CWaylandIdleClient::Connect(const wl_interface* interface, uint32_t version, std::string& why)
{
    // Set before the roundtrip, because _OnGlobal reads both.
    m_pInterface = interface;
    m_nVersion = version;
    m_pDisplay = wl_display_connect(nullptr);
    if (!m_pDisplay)
    {
        why = "no Wayland compositor";
        return false;
    }
    static const wl_registry_listener listener = {_OnGlobal, _OnGlobalRemove};
    m_pRegistry = wl_display_get_registry(m_pDisplay);
    wl_registry_add_listener(m_pRegistry, &listener, this);
    if (wl_display_roundtrip(m_pDisplay) < 0)
    {
        why = "the compositor closed the connection";
        return false;
    }
    // The roundtrip has delivered the globals present at connection, so a null here means the
    // compositor has none.
    if (!m_pGlobal || !m_pSeat)
    {
        why = !m_pGlobal ? "the compositor does not offer it" : "the compositor has no seat";
        return false;
    }
    return true;
}

int CWaylandIdleClient::Prepare(pollfd* fds, int max)
{
    if (max < 1 || m_bLost)
        return 0;
    // Reading can't be prepared while events are queued. Dispatching them first also keeps poll
    // from sleeping on events already in memory.
    while (wl_display_prepare_read(m_pDisplay) != 0)
        if (wl_display_dispatch_pending(m_pDisplay) < 0)
        {
            m_bLost = true;
            return 0;
        }
    m_bReading = true;
    short events = POLLIN;
    if (wl_display_flush(m_pDisplay) < 0)
    {
        // EAGAIN means the socket is full, so POLLOUT wakes the loop once there is room. Other
        // errors still hand out the descriptor, and Dispatch then ends the read and returns false.
        if (errno != EAGAIN)
            m_bLost = true;
        events |= POLLOUT;
    }
    fds[0] = {wl_display_get_fd(m_pDisplay), events, 0};
    return 1;
}

bool CWaylandIdleClient::Dispatch(const pollfd* fds, int count)
{
    if (!m_bReading)
        return !m_bLost;
    m_bReading = false;
    // A prepared read must end in exactly one read or cancel; with count 0, fds isn't looked at.
    if (count > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)))
    {
        if (wl_display_read_events(m_pDisplay) < 0)
            return false;
    }
    else
        wl_display_cancel_read(m_pDisplay);
    // Reading only queues the events; the listeners run here, even when a failed flush makes the
    // result false.
    return wl_display_dispatch_pending(m_pDisplay) >= 0 && !m_bLost;
}
