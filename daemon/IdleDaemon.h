// CIdleDaemon: watches the session and runs the saver while it is idle.
// Watching -> (idle) saver running -> (input) watching; a lock ends the
// saver and waits for the unlock; the session going away ends the daemon.
// Everything happens on one thread in one poll loop over the sources'
// descriptors and the saver's pidfd, so that it wakes only on events.
#pragma once

#include "daemon/SaverProcess.h"
#include "daemon/SessionWatch.h"

#include <string>
#include <vector>

class CIdleDaemon
{
public:
    enum EState
    {
        kWatching,
        kSaverRunning,
        kLocked,
    };

    // backends: the idle sources in order of preference (the first that
    // opens is used) and the others (locks, inhibitors), all of which are
    // opened where the session has them. saverArgs: the saver's options.
    CIdleDaemon(std::vector<const SSessionBackend*> backends, int idleSeconds, std::vector<std::string> saverArgs);
    ~CIdleDaemon();
    CIdleDaemon(const CIdleDaemon&) = delete;
    CIdleDaemon& operator=(const CIdleDaemon&) = delete;

    // Another saver daemon's name when one owns the screen, else "".
    std::string FindRival() const;
    // Opens the sources; false (with the names looked for in error) when
    // none reports idle.
    bool Open(std::string& error);
    // The loop, until the session goes away or a stop signal comes; the
    // exit status.
    int Run();

    // What the loop does with each event; public for the sources' sink.
    void HandleEvent(ESessionEvent event, const char* reason);
    EState State() const { return m_nState; }
    const char* IdleSourceName() const { return m_pIdleBackend ? m_pIdleBackend->m_pName : ""; }

private:
    struct SOpenSource
    {
        const SSessionBackend* m_pBackend;
        SSessionSource* m_pSource;
    };

    bool _Inhibited() const;
    void _StartSaver();
    void _StopSaver(const char* why);
    void _CollectSaver();
    int _Timeout(double now) const;

    std::vector<const SSessionBackend*> m_Backends;
    std::vector<SOpenSource> m_Sources;
    const SSessionBackend* m_pIdleBackend = nullptr;
    int m_nIdleSeconds;
    std::vector<std::string> m_SaverArgs;
    CSaverProcess m_Saver;
    EState m_nState = kWatching;
    bool m_bIdle = false;     // the idle source said idle, and no input since
    bool m_bGone = false;
    double m_dRecheck = 0;    // when to look again at an inhibitor that held idle off
};

// Whether the daemon prints what it sees (KESTRUNE_DEBUG_VIEWS=1, as the
// views do).
bool DaemonDebug();
