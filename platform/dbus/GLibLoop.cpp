// A GLib main context inside the idle daemon's poll loop.
#include "platform/dbus/GLibLoop.h"

#include <vector>

static_assert(sizeof(GPollFD) == sizeof(pollfd), "GPollFD is a pollfd on this system");

CGLibLoop::CGLibLoop() : m_pContext(g_main_context_new())
{
    g_main_context_acquire(m_pContext);
}

CGLibLoop::~CGLibLoop()
{
    // What is still queued (replies, a signal) is handled before the
    // context goes, so that no callback outlives its owner's data.
    while (g_main_context_iteration(m_pContext, FALSE))
    {
    }
    g_main_context_release(m_pContext);
    g_main_context_unref(m_pContext);
}

int CGLibLoop::Prepare(pollfd* fds, int max, int& timeoutMs)
{
    g_main_context_prepare(m_pContext, &m_nPriority);
    gint timeout = -1;
    const gint n = g_main_context_query(m_pContext, m_nPriority, &timeout, reinterpret_cast<GPollFD*>(fds), max);
    m_bPrepared = true;
    if (n > max)
        timeout = 0;  // descriptors that did not fit are looked at on the next round
    timeoutMs = timeout;
    return n > max ? max : n;
}

void CGLibLoop::Dispatch(const pollfd* fds, int count)
{
    if (!m_bPrepared)
        return;
    m_bPrepared = false;
    std::vector<GPollFD> copy(reinterpret_cast<const GPollFD*>(fds), reinterpret_cast<const GPollFD*>(fds) + count);
    if (g_main_context_check(m_pContext, m_nPriority, copy.data(), count))
        g_main_context_dispatch(m_pContext);
}
