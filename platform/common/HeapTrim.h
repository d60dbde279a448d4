// Handing the C library's free heap back to the system now and then, for
// every host. Mesa's software renderer takes and frees tens of megabytes as
// the flight's frames vary; glibc keeps what was freed inside its heap, so
// the resident memory of a run of hours would otherwise creep up to each new
// peak of that use and stay there.
#pragma once

class CHeapTrim
{
public:
    explicit CHeapTrim(double period = 60.0) : m_dPeriod(period) {}
    // Trims when a period has passed since the first call or the last trim;
    // now is seconds of a monotonic clock.
    void Tick(double now);

private:
    double m_dPeriod;
    double m_dNext = -1;
};
