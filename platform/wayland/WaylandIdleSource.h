// What the daemon's two Wayland idle sources share: the connection, the
// compositor's timeout object for the delay, and the daemon's sink; and the
// backend operations that do not depend on the protocol.
#pragma once

#include "daemon/SessionWatch.h"
#include "platform/wayland/WaylandIdleClient.h"

struct SWaylandIdleSource
{
    CWaylandIdleClient m_Client;
    wl_proxy* m_pTimeout = nullptr;
    void (*m_pRelease)(wl_proxy* timeout) = nullptr;  // the protocol's destructor request
    SSessionSink m_Sink;
};

// A source connected to the compositor's global of that interface, with no
// timeout yet; null, with why, when there is none.
SWaylandIdleSource* ConnectIdleSource(const wl_interface* interface, const SSessionSink& sink, std::string& why);
// The timeout's listeners report through this (data is the source).
void ReportIdleEvent(void* data, ESessionEvent event, const char* reason);

void CloseIdleSource(SSessionSource* source);
int PrepareIdleSource(SSessionSource* source, pollfd* fds, int max, int& timeout);
void DispatchIdleSource(SSessionSource* source, const pollfd* fds, int count);
