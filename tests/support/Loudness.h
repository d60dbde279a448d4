// How loud a sound is over time and how much that repeats: the envelope is
// the RMS in windows of 50 ms, and its autocorrelation at a lag is the
// correlation of the envelope with itself shifted by the lag, over the part
// where the two overlap. scripts/loudness-repeat.py measures the same on a
// rendered sound track.
#pragma once

#include "tools/common/GenMath.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace loudness
{
const double Window = 0.05;

inline std::vector<double> Envelope(const std::vector<double>& samples, int rate, double window = Window)
{
    const size_t n = static_cast<size_t>(std::lround(window * rate));
    std::vector<double> env;
    for (size_t at = 0; n > 0 && at + n <= samples.size(); at += n)
    {
        double sum = 0;
        for (size_t i = at; i < at + n; ++i)
            sum += samples[i] * samples[i];
        env.push_back(std::sqrt(sum / n));
    }
    return env;
}

inline double Autocorrelation(const std::vector<double>& env, size_t lag)
{
    if (lag + 2 > env.size())
        return 0;
    gen::SCorrelation r;
    for (size_t i = 0; i + lag < env.size(); ++i)
        r.Add(env[i], env[i + lag]);
    return r.Value();
}

// The largest autocorrelation at lags from lo to hi seconds, and its lag.
inline double LargestAutocorrelation(const std::vector<double>& env, double lo, double hi, double* at = nullptr)
{
    double best = -1;
    for (size_t lag = static_cast<size_t>(std::lround(lo / Window)); lag <= static_cast<size_t>(std::lround(hi / Window)); ++lag)
    {
        const double r = Autocorrelation(env, lag);
        if (r > best)
        {
            best = r;
            if (at)
                *at = lag * Window;
        }
    }
    return best;
}

// The ratio of the envelope's loud to its quiet times: the 90th percentile
// over the 10th, of the RMS in windows of `window` seconds.
inline double Swing(const std::vector<double>& samples, int rate, double window)
{
    std::vector<double> env = Envelope(samples, rate, window);
    if (env.size() < 10)
        return 1;
    std::sort(env.begin(), env.end());
    const double quiet = env[env.size() / 10], loud = env[env.size() * 9 / 10];
    return quiet > 0 ? loud / quiet : 0;
}
}  // namespace loudness
