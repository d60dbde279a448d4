// Tick pacing, the stop signals and the ignored reset signal.
#include "platform/common/Ticker.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace
{
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t g_bStopRequested = 0;
volatile sig_atomic_t g_bStopsDeferred = 0;

void OnStopSignal(int)
{
    if (!g_bStopsDeferred)
        _exit(0);
    g_bStopRequested = 1;
}

long long Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

CTicker::CTicker(double interval) : m_nInterval(0), m_nNext(0)
{
    SetInterval(interval);
    m_nNext = Now() + m_nInterval;
}

void CTicker::SetInterval(double interval)
{
    m_nInterval = static_cast<long long>(interval * 1e9);
    if (m_nInterval < 1000000)
        m_nInterval = 1000000;
}

void CTicker::Wait()
{
    const long long now = Now();
    if (m_nNext < now - m_nInterval)
        m_nNext = now;
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(m_nNext / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(m_nNext % 1000000000LL);
    // An interrupting signal ends the wait early; the caller looks at the flag.
    if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == 0)
        m_nNext += m_nInterval;
}

void InstallStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the sleep returns at once
    for (int s : kStopSignals)
        sigaction(s, &action, nullptr);
    // SIGUSR1 asks a saver to reset (xsecurelock sends it when its password
    // prompt closes). The flight has nothing to reset, and starting it over
    // would reload the scene and stall the picture, so it goes on as it is;
    // the default action would end the process.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGUSR1, &ignore, nullptr);
}

sigset_t StopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals)
        sigaddset(&set, s);
    return set;
}

void SetStopsDeferred(bool deferred)
{
    g_bStopsDeferred = deferred ? 1 : 0;
}

bool StopRequested()
{
    return g_bStopRequested != 0;
}
