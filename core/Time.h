// GetTime and RangeRand, shared by the whole program. Header-only, next to
// ISys, so that scene objects below the core can use them.
//
// GetTime reads the wall clock and GetStepTime the monotonic clock, each
// through a replaceable time source, so that tests and the offscreen
// renderer can drive a virtual clock.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sys/time.h>
#include <time.h>

typedef double (*TTimeSource)();

inline double WallClockTime()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

// Seconds that only ever run forward, whatever happens to the wall clock.
inline double MonotonicTime()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1000000000.0;
}

inline TTimeSource g_pTimeSource = &WallClockTime;
inline TTimeSource g_pStepSource = &MonotonicTime;

// Replaces the wall clock behind GetTime and the clock behind GetStepTime,
// separately, so that a test can set the wall clock back while the
// monotonic clock runs on; null restores either real one.
inline void SetTimeSources(TTimeSource wall, TTimeSource steps)
{
    g_pTimeSource = wall ? wall : &WallClockTime;
    g_pStepSource = steps ? steps : &MonotonicTime;
}

// Both clocks from one source (a virtual clock); null restores the real ones.
inline void SetTimeSource(TTimeSource source)
{
    SetTimeSources(source, source);
}

// The wall clock, seconds since the epoch.
inline double GetTime()
{
    return g_pTimeSource();
}

// What frame steps are measured on: the monotonic clock.
inline double GetStepTime()
{
    return g_pStepSource();
}

// Maps one value of rand() into [min, max), every step in single precision.
// A value near RAND_MAX rounds to 2^31 when made a float, which would give max
// itself; such results are pulled back to the largest float below max.
inline float RandToRange(int r, float min, float max)
{
    float f = ((float)r * (1.0f / 2147483648.0f)) * (max - min) + min;
    if (max > min && f >= max)
        f = std::nextafter(max, min);
    return f;
}

// Uniform in [min, max) from the C library's rand.
inline float RangeRand(float min, float max)
{
    return RandToRange(std::rand(), min, max);
}
