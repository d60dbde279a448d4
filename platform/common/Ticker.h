// CTicker: animation ticks on absolute deadlines of the monotonic clock, so
// that the time spent drawing does not add up to drift. Also the stop flag
// that SIGTERM, SIGINT and SIGHUP raise; SIGUSR1 is ignored.
#pragma once

#include <csignal>
#include <ctime>

class CTicker
{
public:
    explicit CTicker(double interval);
    // Sleeps until the next deadline (or until a signal arrives). A tick
    // missed by more than one interval is dropped rather than caught up.
    void Wait();
    // A new period from the next deadline on.
    void SetInterval(double interval);

private:
    long long m_nInterval;  // nanoseconds
    long long m_nNext;      // the next deadline, nanoseconds of CLOCK_MONOTONIC
};

// Installs the handlers. Outside the frame loop (while starting, loading a
// scene, or for a mode without a loop) a stop signal ends the process at
// once with status 0: loading takes far longer than a user or XScreenSaver
// waits. Inside the loop it only raises the flag that the loop looks at, so
// that the views stop cleanly. A reset request (SIGUSR1) changes nothing.
void InstallStopSignals();
// SIGTERM, SIGINT and SIGHUP, for a loop that blocks them outside its sleep.
sigset_t StopSignalSet();
// Whether the frame loop runs and will look at the flag.
void SetStopsDeferred(bool deferred);
bool StopRequested();
