// How much address space a call takes at its peak, from the kernel's VmPeak.
// The gap between the process's peak and its present size is first filled by
// a reserved, untouched mapping, so that any mapping made during the call
// raises the peak by its size. Large allocations (beyond malloc's mapping
// threshold, and all large ones under the sanitizers' allocator) map memory
// of their own, so they count even when none of their pages is touched.
#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mman.h>

inline size_t _StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key)
        {
            size_t kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// Bytes by which the peak grew while call ran.
inline size_t PeakGrowthDuring(const std::function<void()>& call)
{
    const size_t gap = (_StatusKiB("VmPeak:") - _StatusKiB("VmSize:")) * 1024;
    void* filler = gap ? mmap(nullptr, gap, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) : nullptr;
    const size_t before = _StatusKiB("VmPeak:");
    call();
    const size_t after = _StatusKiB("VmPeak:");
    if (filler && filler != MAP_FAILED)
        munmap(filler, gap);
    return (after - before) * 1024;
}
