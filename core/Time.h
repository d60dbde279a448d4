// GetTime and RangeRand, shared by the whole program. Header-only, next to
// ISys, so that scene objects below the core can use them.
//
// GetTime reads the wall clock through a replaceable time source, so that
// tests and the offscreen renderer can drive a virtual clock.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sys/time.h>

typedef double (*TTimeSource)();

inline double WallClockTime()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

inline TTimeSource g_pTimeSource = &WallClockTime;

// Replaces the clock behind GetTime; null restores the wall clock.
inline void SetTimeSource(TTimeSource source)
{
    g_pTimeSource = source ? source : &WallClockTime;
}

inline double GetTime()
{
    return g_pTimeSource();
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
