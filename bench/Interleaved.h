// Two pieces of work timed in turn in every iteration, so that a busy
// machine slows both alike and their ratio holds: counters NAME_ms for each
// (mean per iteration) and "ratio", the first's time over the second's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

template <class TFirst, class TSecond>
void RunInterleaved(benchmark::State& state, const char* firstName, TFirst first, const char* secondName,
                    TSecond second)
{
    double a = 0, b = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        first();
        const auto t1 = std::chrono::steady_clock::now();
        second();
        const auto t2 = std::chrono::steady_clock::now();
        a += std::chrono::duration<double>(t1 - t0).count();
        b += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string(firstName) + "_ms"] = 1000.0 * a / n;
    state.counters[std::string(secondName) + "_ms"] = 1000.0 * b / n;
    state.counters["ratio"] = a / b;
}
