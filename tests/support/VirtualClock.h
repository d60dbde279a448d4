// A virtual clock behind GetTime for tests and benchmarks: it is installed
// when made and the wall clock is put back when it goes. Time moves only
// when Advance is called. One at a time: the time source is process-wide.
#pragma once

#include "core/Time.h"

class CVirtualClock
{
public:
    explicit CVirtualClock(double start = 0.0)
    {
        s_dNow = start;
        SetTimeSource(&_Read);
    }
    ~CVirtualClock() { SetTimeSource(nullptr); }
    CVirtualClock(const CVirtualClock&) = delete;
    CVirtualClock& operator=(const CVirtualClock&) = delete;

    void Advance(double seconds) { s_dNow += seconds; }
    double Now() const { return s_dNow; }

private:
    static double _Read() { return s_dNow; }

    static inline double s_dNow = 0.0;
};
