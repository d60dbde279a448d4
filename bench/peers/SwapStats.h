// The record that the swap counter (LD_PRELOADed into a program under test)
// keeps in a small shared file, and that peer_run reads while the program
// runs: the time of the first buffer swap and the number of swaps so far.
#pragma once

#include <cstdint>

struct SSwapStats
{
    volatile int64_t m_nFirstSwapNs;  // CLOCK_MONOTONIC when the first swap returned, 0 before
    volatile int64_t m_nSwaps;        // swaps returned so far
};

// Names the shared file for the swap counter.
#define KESTRUNE_PEER_STATS_ENV "KESTRUNE_PEER_STATS"
