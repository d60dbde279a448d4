// Runs a loop body over [0, count) on a few threads. Each index writes only
// its own output, so the result does not depend on the thread count.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace gen
{
template <typename F>
void ParallelFor(int count, F body)
{
    int threads = static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    if (threads <= 1 || count < 64)
    {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<int> next(0);
    auto worker = [&]() {
        for (;;)
        {
            int begin = next.fetch_add(16);
            if (begin >= count)
                return;
            int end = std::min(count, begin + 16);
            for (int i = begin; i < end; ++i)
                body(i);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& th : pool)
        th.join();
}
}
