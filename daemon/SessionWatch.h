// What the idle daemon watches, as a small table of operations per source.
// Each platform's folder fills its own (Wayland's idle protocols, GNOME's
// idle monitor and the lock signals on D-Bus, X11's screen-saver extension);
// the daemon sees only this header. A source is driven from the daemon's
// one poll loop: it names the descriptors to wait on and a timeout, and
// handles what came.
#pragma once

#include <poll.h>
#include <string>

enum ESessionEvent
{
    kSessionIdle,      // no input for the delay
    kSessionActive,    // input again after kSessionIdle
    kSessionLocked,    // the session locked: the saver must give way
    kSessionUnlocked,  // the session unlocked
    kSessionGone,      // the compositor, display or bus went away
};

// Where a source reports; reason is a short text for the daemon's debug
// lines (what said so).
struct SSessionSink
{
    void* m_pOwner;
    void (*Report)(void* owner, ESessionEvent event, const char* reason);
};

struct SSessionSource;  // a backend's connection and watches; opaque here

struct SSessionBackend
{
    const char* m_pName;  // what is looked for, as the message without any source names it
    bool m_bIdle;         // reports idle and activity (else only locks and inhibitors)
    // Connects and sets up the watches for an idle delay of idleSeconds;
    // null when the session does not offer this source (why says so).
    SSessionSource* (*Open)(int idleSeconds, const SSessionSink& sink, std::string& why);
    void (*Close)(SSessionSource* source);
    // The descriptors to poll (at most max) and how long to wait at most
    // (milliseconds; left alone for no limit); the count.
    int (*Prepare)(SSessionSource* source, pollfd* fds, int max, int& timeoutMs);
    // After the poll: handles what the descriptors (as Prepare gave them,
    // with revents) brought, and timers that are due; reports through the
    // sink.
    void (*Dispatch)(SSessionSource* source, const pollfd* fds, int count);
    // Whether something holds idle off right now (a logind idle inhibitor);
    // null when the source knows no inhibitors.
    bool (*Inhibited)(SSessionSource* source);
    // The name of another screen-saver daemon that owns the screen, or ""
    // when there is none; asked before the daemon opens its sources; null
    // when the source cannot tell.
    std::string (*Rival)();
};
