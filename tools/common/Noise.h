// Seeded randomness for the generator: a small PRNG and hash-based gradient
// noise. Every asset derives from these, so one seed gives one pack. The
// periodic variants wrap their lattice, which makes tiling textures and
// seamless loops.
#pragma once

#include <cstdint>

namespace gen
{
class CRandom
{
public:
    explicit CRandom(uint64_t seed) : m_nState(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next();
    // Uniform in [0, 1).
    double Unit();
    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Standard normal (Box-Muller).
    double Gauss();

private:
    uint64_t m_nState;
};

uint32_t Hash32(uint32_t a, uint32_t b, uint32_t c, uint32_t seed);

// Gradient noise in about [-1, 1]. With period > 0 the lattice wraps every
// period cells, so the noise repeats along that axis.
double Noise2(double x, double y, uint32_t seed, int periodX = 0, int periodY = 0);
double Noise1(double x, uint32_t seed, int period = 0);
// Sum of octaves, each twice the frequency and gain times the amplitude;
// periods double with the frequency.
double Fbm2(double x, double y, uint32_t seed, int octaves, double gain = 0.5, int periodX = 0, int periodY = 0);
}
