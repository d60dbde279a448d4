// The protocol-free part of the daemon's Wayland idle sources.
#include "platform/wayland/WaylandIdleSource.h"

namespace
{
// The daemon's opaque SSessionSource is an SWaylandIdleSource.
SWaylandIdleSource* Of(SSessionSource* source)
{
    return reinterpret_cast<SWaylandIdleSource*>(source);
}
}  // namespace

// The caller owns the result and adds the timeout itself. On failure, deleting the source also
// closes whatever Connect had opened.
SWaylandIdleSource* ConnectIdleSource(const wl_interface* interface, const SSessionSink& sink, std::string& why)
{
    SWaylandIdleSource* s = new SWaylandIdleSource;
    s->m_Sink = sink;
    if (!s->m_Client.Connect(interface, 1, why))
    {
        delete s;
        return nullptr;
    }
    return s;
}

// Called from the protocol listeners while DispatchIdleSource dispatches.
void ReportIdleEvent(void* data, ESessionEvent event, const char* reason)
{
    SWaylandIdleSource* s = static_cast<SWaylandIdleSource*>(data);
    s->m_Sink.Report(s->m_Sink.m_pOwner, event, reason);
}

void CloseIdleSource(SSessionSource* source)
{
    // The timeout is released first, since its proxy belongs to the connection that the delete
    // closes.
    SWaylandIdleSource* s = Of(source);
    if (s->m_pTimeout && s->m_pRelease)
        s->m_pRelease(s->m_pTimeout);
    delete s;
}

// The loop's timeout is left as it is: the compositor measures the idle time and its event wakes
// the descriptor.
int PrepareIdleSource(SSessionSource* source, pollfd* fds, int max, int&)
{
    return Of(source)->m_Client.Prepare(fds, max);
}

void DispatchIdleSource(SSessionSource* source, const pollfd* fds, int count)
{
    SWaylandIdleSource* s = Of(source);
    if (!s->m_Client.Dispatch(fds, count))
        s->m_Sink.Report(s->m_Sink.m_pOwner, kSessionGone, "the Wayland connection closed");
}
