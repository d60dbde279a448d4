// The wind's strength over one loop: lulls and gusts of random length and
// strength joined by smooth rises and falls, with a faster flutter on top.
// The track wraps (At(t) and At(t + Length()) agree), so a loop of the wind
// has no seam in its loudness, and the track that repeats least within the
// loop is picked from several, so no stretch of it sounds again soon after.
#pragma once

#include <cstdint>
#include <vector>

namespace gen
{
class CWindGusts
{
public:
    // One track of `seconds` from a seed.
    CWindGusts(uint32_t seed, double seconds);
    // Of `candidates` tracks from the seed, the one with the lowest Repeat.
    static CWindGusts Pick(uint32_t seed, double seconds, int candidates);

    double Length() const { return m_dLength; }
    // The strength at t seconds (any t >= 0), about 0.1 to 1.
    double At(double t) const;
    // How much the strength repeats: the largest correlation of it, sampled
    // every 50 ms, with itself shifted by 2 to 18 s, over 40 s of the loop
    // played round, from a start every 4 s of the loop.
    double Repeat() const;

private:
    std::vector<double> m_Times, m_Levels;  // knots from 0; the last one leads back to the first
    double m_dLength;
    uint32_t m_nSeed;
};

// The wind's loop in seconds.
const double WindSeconds = 32.0;
}
