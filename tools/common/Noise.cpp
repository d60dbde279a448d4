// PRNG (splitmix64) and hash-based gradient noise.
#include "tools/common/Noise.h"

#include <cmath>

namespace gen
{
// The state steps by an odd constant, so it visits all 2^64 values before repeating; the shifts
// and multiplies scramble a copy and leave the state untouched.
uint64_t CRandom::Next()
{
    uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double CRandom::Unit()
{
    // The top 53 bits are as many as a double holds exactly. Scaling by 2^-53 makes the largest
    // result 1 - 2^-53, so 1.0 is not reached.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

// Each call uses up two values of the sequence; adding or removing a call shifts every later draw.
double CRandom::Gauss()
{
    double u = Unit();
    double v = Unit();
    // Unit() can return 0, and log(0) would make the result infinite.
    if (u < 1e-300)
        u = 1e-300;
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

uint32_t Hash32(uint32_t a, uint32_t b, uint32_t c, uint32_t seed)
{
    uint32_t h = seed * 0x27D4EB2Du ^ 0x165667B1u;
    h ^= a * 0xCC9E2D51u;
    h = (h << 13) | (h >> 19);
    h = h * 5u + 0xE6546B64u;
    h ^= b * 0x1B873593u;
    h = (h << 15) | (h >> 17);
    h = h * 5u + 0x85EBCA6Bu;
    h ^= c * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

namespace
{
inline int Wrap(int i, int period)
{
    if (period <= 0)
        return i;
    int m = i % period;
    // The remainder takes the sign of i: with period 4, -1 % 4 is -1 and becomes 3.
    return m < 0 ? m + period : m;
}

inline double Grad(int ix, int iy, uint32_t seed, double dx, double dy)
{
    uint32_t h = Hash32(static_cast<uint32_t>(ix), static_cast<uint32_t>(iy), 0x51u, seed);
    // The low 16 bits of the hash pick one of 65536 directions for a unit gradient.
    double a = (h & 0xFFFFu) * (6.283185307179586 / 65536.0);
    return std::cos(a) * dx + std::sin(a) * dy;
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
inline double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}

double Noise2(double x, double y, uint32_t seed, int periodX, int periodY)
{
    // floor rather than a plain cast keeps negative positions right: -0.25 lies in cell -1 with dx
    // 0.75.
    double fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double dx = x - fx, dy = y - fy;
    int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
    int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
    double n00 = Grad(x0, y0, seed, dx, dy);
    double n10 = Grad(x1, y0, seed, dx - 1, dy);
    double n01 = Grad(x0, y1, seed, dx, dy - 1);
    double n11 = Grad(x1, y1, seed, dx - 1, dy - 1);
    double u = Fade(dx), v = Fade(dy);
    double a = n00 + (n10 - n00) * u;
    double b = n01 + (n11 - n01) * u;
    return (a + (b - a) * v) * 1.41421356;
}

double Noise1(double x, uint32_t seed, int period)
{
    // Gradient noise is zero at lattice points; a row between two lattice lines keeps whole values
    // of x from giving 0.
    return Noise2(x, 0.37, seed, period, 0);
}

double Fbm2(double x, double y, uint32_t seed, int octaves, double gain, int periodX, int periodY)
{
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o)
    {
        sum += amp * Noise2(x, y, seed + 977u * static_cast<uint32_t>(o), periodX, periodY);
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        // Periods grow with x and y, so the tile keeps its size: period 4 becomes 8 cells over the
        // doubled range. A period of 0 stays 0, unwrapped.
        periodX *= 2;
        periodY *= 2;
    }
    return sum / norm;
}
}
