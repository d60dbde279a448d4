// CGLibLoop: a GLib main context of a D-Bus source's own, driven from the
// idle daemon's poll loop: its descriptors and timeout go into the daemon's
// poll, and what came is dispatched afterwards. GDBus delivers signals and
// replies to the context that was the thread's default when they were set
// up (Use).
#pragma once

#include <glib.h>

#include <poll.h>

class CGLibLoop
{
public:
    CGLibLoop();
    ~CGLibLoop();
    CGLibLoop(const CGLibLoop&) = delete;
    CGLibLoop& operator=(const CGLibLoop&) = delete;

    // Makes the context the thread's default until the scope ends, while
    // connections are made and signals subscribed.
    class CUse
    {
    public:
        explicit CUse(CGLibLoop& loop) : m_pContext(loop.m_pContext) { g_main_context_push_thread_default(m_pContext); }
        ~CUse() { g_main_context_pop_thread_default(m_pContext); }
        CUse(const CUse&) = delete;
        CUse& operator=(const CUse&) = delete;

    private:
        GMainContext* m_pContext;
    };

    int Prepare(pollfd* fds, int max, int& timeoutMs);
    void Dispatch(const pollfd* fds, int count);

private:
    GMainContext* m_pContext;
    gint m_nPriority = 0;
    bool m_bPrepared = false;
};
