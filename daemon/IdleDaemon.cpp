// The idle daemon's loop and its state.
#include "daemon/IdleDaemon.h"

#include "core/Time.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <sys/wait.h>

namespace
{
// An idle that an inhibitor held off is looked at again this often, as
// long as the session stays idle (logind tells of no inhibitor's end).
const double kInhibitRecheck = 10.0;

// The sources only know a plain function pointer and a void*. Open() puts the daemon's this into
// the sink as the owner, so the cast here must name that same type.
void Report(void* owner, ESessionEvent event, const char* reason)
{
    static_cast<CIdleDaemon*>(owner)->HandleEvent(event, reason);
}

const char* EventName(ESessionEvent event)
{
    switch (event)
    {
    case kSessionIdle:
        return "idle";
    case kSessionActive:
        return "active";
    case kSessionLocked:
        return "locked";
    case kSessionUnlocked:
        return "unlocked";
    case kSessionGone:
        return "gone";
    }
    // Reached only by a value outside the enum; the switch has no default.
    return "?";
}
}  // namespace

bool DaemonDebug()
{
    const char* debug = std::getenv("KESTRUNE_DEBUG_VIEWS");
    return debug && std::strcmp(debug, "1") == 0;
}

CIdleDaemon::CIdleDaemon(std::vector<const SSessionBackend*> backends, int idleSeconds,
                         std::vector<std::string> saverArgs)
    : m_Backends(std::move(backends)), m_nIdleSeconds(idleSeconds), m_SaverArgs(std::move(saverArgs))
{
}

// The saver is ended first, which may block for up to kKillAfter seconds, and only then are the
// sources closed.
CIdleDaemon::~CIdleDaemon()
{
    m_Saver.StopAndWait(MonotonicTime());
    for (const SOpenSource& s : m_Sources)
        s.m_pBackend->Close(s.m_pSource);
}

// Works on the backend table alone, so it needs no opened source. Backends with a null Rival are
// passed over, and the first name that isn't empty wins.
std::string CIdleDaemon::FindRival() const
{
    for (const SSessionBackend* b : m_Backends)
        if (b->Rival)
        {
            const std::string rival = b->Rival();
            if (!rival.empty())
                return rival;
        }
    return "";
}

bool CIdleDaemon::Open(std::string& error)
{
    const SSessionSink sink = {this, Report};
    std::string looked;
    for (const SSessionBackend* b : m_Backends)
    {
        // Once one idle source is open the later ones are skipped, so idle and activity come from
        // a single source. The order of m_Backends is therefore the order of preference. Backends
        // without m_bIdle are still tried.
        if (b->m_bIdle && m_pIdleBackend)
            continue;
        std::string why;
        SSessionSource* source = b->Open(m_nIdleSeconds, sink, why);
        if (!source)
        {
            // Only idle backends go into the message, as failing to open a lock or inhibitor
            // source is no error. Two failures "a" (why "x") and "b" (no reason) give "a (x), b".
            if (b->m_bIdle)
                looked += (looked.empty() ? "" : ", ") + std::string(b->m_pName) + (why.empty() ? "" : " (" + why + ")");
            if (DaemonDebug())
                std::fprintf(stderr, "kestrune: daemon: not watching %s%s%s\n", b->m_pName, why.empty() ? "" : ": ",
                             why.c_str());
            continue;
        }
        if (b->m_bIdle)
            m_pIdleBackend = b;
        m_Sources.push_back({b, source});
        if (DaemonDebug())
            std::fprintf(stderr, "kestrune: daemon: watching %s\n", b->m_pName);
    }
    if (!m_pIdleBackend)
    {
        error = "no idle source in this session; looked for " + looked;
        return false;
    }
    return true;
}

// Asks only the sources that opened, and stops at the first that reports an inhibitor.
bool CIdleDaemon::_Inhibited() const
{
    for (const SOpenSource& s : m_Sources)
        if (s.m_pBackend->Inhibited && s.m_pBackend->Inhibited(s.m_pSource))
            return true;
    return false;
}

// Reached from the sources through Report(), so it can run inside Prepare or Dispatch. It changes
// the state and signals the saver but never waits for it; collecting the child is left to Run().
void CIdleDaemon::HandleEvent(ESessionEvent event, const char* reason)
{
    if (DaemonDebug())
        std::fprintf(stderr, "kestrune: daemon: %s (%s)\n", EventName(event), reason ? reason : "");
    switch (event)
    {
    case kSessionIdle:
        // Remembered in every state, since the recheck in Run() depends on it; the saver itself
        // starts only from kWatching.
        m_bIdle = true;
        if (m_nState == kWatching)
            _StartSaver();
        break;
    case kSessionActive:
        m_bIdle = false;
        // Input also cancels a pending recheck, or the loop would wake for an idle that is over.
        m_dRecheck = 0;
        if (m_nState == kSaverRunning)
            _StopSaver("input");
        break;
    case kSessionLocked:
        if (m_nState == kSaverRunning)
            _StopSaver("the session locked");
        // Must follow _StopSaver, which sets kWatching. While kLocked holds, an idle event starts
        // nothing.
        m_nState = kLocked;
        m_dRecheck = 0;
        break;
    case kSessionUnlocked:
        // Unlocking starts no saver by itself: the lock cleared m_dRecheck, so the next
        // kSessionIdle has to do it.
        if (m_nState == kLocked)
            m_nState = kWatching;
        break;
    case kSessionGone:
        m_bGone = true;
        break;
    }
}

// Both early returns leave m_nState at kWatching. After an inhibitor, m_dRecheck makes the loop
// call this again; after a failed start m_dRecheck is 0, so nothing happens until the next idle
// event.
void CIdleDaemon::_StartSaver()
{
    if (_Inhibited())
    {
        if (DaemonDebug())
            std::fputs("kestrune: daemon: an idle inhibitor holds the saver off\n", stderr);
        m_dRecheck = MonotonicTime() + kInhibitRecheck;
        return;
    }
    m_dRecheck = 0;
    std::string error;
    if (!m_Saver.Start(m_SaverArgs, error))
    {
        std::fprintf(stderr, "kestrune: %s\n", error.c_str());
        return;
    }
    m_nState = kSaverRunning;
    if (DaemonDebug())
        std::fprintf(stderr, "kestrune: daemon: saver started (pid %d)\n", static_cast<int>(m_Saver.Pid()));
}

// Only asks for the end. The child may still be running when the state goes back to kWatching, and
// that early change is how _CollectSaver later knows the end was wanted.
void CIdleDaemon::_StopSaver(const char* why)
{
    if (m_Saver.Running())
    {
        if (DaemonDebug())
            std::fprintf(stderr, "kestrune: daemon: stopping the saver (%s)\n", why);
        m_Saver.Stop(MonotonicTime());
    }
    m_nState = kWatching;
}

// The saver ended: by itself at the user's input, when a locker took the
// keyboard, on a fault, or because the daemon stopped it. A fault is told
// once; the next idle tries again.
void CIdleDaemon::_CollectSaver()
{
    int status = 0;
    if (!m_Saver.Reap(status))
        return;
    // Any state but kSaverRunning means _StopSaver came first. Only then does a death by SIGTERM
    // count as expected; the same signal sent by someone else is reported as a fault.
    const bool stopped = m_nState != kSaverRunning;
    if (m_nState == kSaverRunning)
        m_nState = kWatching;
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean && !(stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        std::fprintf(stderr, "kestrune: %s; the next idle tries again\n", DescribeSaverEnd(status).c_str());
    else if (DaemonDebug())
        std::fprintf(stderr, "kestrune: daemon: saver ended (%s)\n", DescribeSaverEnd(status).c_str());
}

// Milliseconds until the nearer of the kill deadline and the recheck, -1 (no limit) when both are
// 0. With now = 100, a kill at 102 and a recheck at 100.5, until becomes 2, then 0.5, and the
// result is 500.
int CIdleDaemon::_Timeout(double now) const
{
    double until = -1;
    for (double at : {m_Saver.KillDeadline(), m_dRecheck})
        if (at > 0)
            until = until < 0 ? at - now : std::min(until, at - now);
    // A time already past gives 0. Rounding up matters: 0.4 ms cut down to 0 would make poll
    // return early and spin until the time came.
    return until < 0 ? -1 : static_cast<int>(std::ceil(std::max(0.0, until) * 1000));
}

int CIdleDaemon::Run()
{
    // SIGTERM, SIGINT and SIGHUP end the daemon (and its saver) cleanly:
    // blocked, they arrive as readings of a signalfd in the loop.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stops, sig);
    // The signals must be blocked for the signalfd to get them; otherwise their default action
    // would end the process at once.
    sigprocmask(SIG_BLOCK, &stops, &before);
    const int signals = signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
    bool stop = false;
    std::vector<pollfd> fds;
    std::vector<int> counts;
    while (!m_bGone && !stop)
    {
        int timeout = _Timeout(MonotonicTime());
        // Slots 0 and 1 are fixed, and the sources' descriptors follow from 2. Without a child
        // Fd() is -1, an entry that poll ignores. The list is rebuilt each round because the child
        // and the sources' needs change.
        fds.assign({pollfd{signals, POLLIN, 0}, pollfd{m_Saver.Fd(), POLLIN, 0}});
        counts.clear();
        for (const SOpenSource& s : m_Sources)
        {
            pollfd some[8];
            int wait = -1;
            const int n = s.m_pBackend->Prepare(s.m_pSource, some, 8, wait);
            fds.insert(fds.end(), some, some + n);
            // Kept so that each source gets back exactly its own entries. With counts 1 and 3, the
            // first source's slice starts at 2 and the second's at 3.
            counts.push_back(n);
            if (wait >= 0)
                timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        // A source may find the session gone while it prepares.
        if (m_bGone)
            timeout = 0;
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        stop = (fds[0].revents & POLLIN) != 0;
        size_t at = 2;
        for (size_t i = 0; i < m_Sources.size(); ++i)
        {
            m_Sources[i].m_pBackend->Dispatch(m_Sources[i].m_pSource, fds.data() + at, counts[i]);
            at += static_cast<size_t>(counts[i]);
        }
        // Comes after Dispatch, so a stop asked for in this round has already changed m_nState. It
        // also comes before KillIfOverdue, so a child that has ended is collected rather than
        // killed.
        _CollectSaver();
        m_Saver.KillIfOverdue(MonotonicTime());
        // The state and m_bIdle are checked again, as the events just dispatched may have ended
        // the idle.
        if (m_dRecheck > 0 && MonotonicTime() >= m_dRecheck && m_bIdle && m_nState == kWatching)
            _StartSaver();
    }
    m_Saver.StopAndWait(MonotonicTime());
    if (signals >= 0)
        close(signals);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (m_bGone)
        std::fputs("kestrune: the session went away; the idle daemon ends\n", stderr);
    return 0;
}
