// Handing the C library's free heap back to the system now and then, for
// every host. Mesa's software renderer takes and frees tens of megabytes as
// the flight's frames vary; glibc keeps what was freed inside its heap, so
// the resident memory of a run of hours would otherwise creep up to each new
// peak of that use and stay there. The first trim comes soon after the
// start: the first frames (shaders compiled for every state the scene
// draws) leave about ten megabytes free in the heap.
#pragma once

class CHeapTrim
{
public:
    explicit CHeapTrim(double period = 60.0, double first = 2.0) : m_dPeriod(period), m_dFirst(first) {}
    // Trims when the first delay has passed since the first call, and then
    // a period after each trim; now is seconds of a monotonic clock.
    void Tick(double now);
    // New views started: trim once they have drawn their first frames.
    void Soon(double now);

private:
    double m_dPeriod;
    double m_dFirst;
    double m_dNext = -1;
};
