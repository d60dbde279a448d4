// Gust tracks for the wind: knots that alternate between a lull and a gust,
// each with its own level and the time to reach it drawn at random, so that
// no two gusts last or blow alike.
#include "tools/sounds/WindGusts.h"

#include "tools/common/GenMath.h"
#include "tools/common/Noise.h"

#include <cmath>

namespace gen
{
namespace
{
// Flutter cells per second, slow and fast: wrapped over the loop.
const double FlutterRates[2] = {2.5, 7.0};
const double FlutterDepths[2] = {0.12, 0.05};
}

CWindGusts::CWindGusts(uint32_t seed, double seconds) : m_dLength(seconds), m_nSeed(seed)
{
    CRandom r(seed * 7919u + 5u);
    double t = 0;
    while (true)
    {
        m_Times.push_back(t);
        m_Levels.push_back(r.Range(0.14, 0.38));  // a lull
        t += r.Range(1.0, 4.5);
        // A gust, now and then a weak one, now and then held a while.
        const double gust = r.Unit() < 0.3 ? r.Range(0.3, 0.6) : r.Range(0.5, 1.0);
        m_Times.push_back(t);
        m_Levels.push_back(gust);
        if (r.Unit() < 0.35)
        {
            t += r.Range(0.5, 2.5);
            m_Times.push_back(t);
            m_Levels.push_back(gust * r.Range(0.8, 1.05));
        }
        t += r.Range(1.2, 5.5);
        if (t >= seconds - 0.5)
            break;
    }
    // Stretch the knots to the loop; the last fall ends at the first lull.
    for (double& k : m_Times)
        k *= seconds / t;
}

CWindGusts CWindGusts::Pick(uint32_t seed, double seconds, int candidates)
{
    CWindGusts best(seed, seconds);
    double bestRepeat = best.Repeat();
    for (int c = 1; c < candidates; ++c)
    {
        CWindGusts g(Hash32(seed, static_cast<uint32_t>(c), 0x57u, 0x91u), seconds);
        const double repeat = g.Repeat();
        if (repeat < bestRepeat)
        {
            best = g;
            bestRepeat = repeat;
        }
    }
    return best;
}

double CWindGusts::At(double t) const
{
    const double at = std::fmod(std::max(0.0, t), m_dLength);
    const size_t k = static_cast<size_t>(std::upper_bound(m_Times.begin(), m_Times.end(), at) - m_Times.begin()) - 1;
    const double t0 = m_Times[k], t1 = k + 1 < m_Times.size() ? m_Times[k + 1] : m_dLength;
    const double next = k + 1 < m_Levels.size() ? m_Levels[k + 1] : m_Levels[0];
    double level = Mix(m_Levels[k], next, SmoothStep(0, 1, (at - t0) / (t1 - t0)));
    for (int f = 0; f < 2; ++f)
    {
        const int cells = static_cast<int>(std::lround(m_dLength * FlutterRates[f]));
        level *= 1 + FlutterDepths[f] * Noise1(at * cells / m_dLength, m_nSeed + 301u + f, cells);
    }
    return level;
}

double CWindGusts::Repeat() const
{
    const double step = 0.05, window = 40.0, stride = 4.0;
    const int n = static_cast<int>(std::lround(m_dLength / step));
    std::vector<double> e(n);
    for (int i = 0; i < n; ++i)
        e[i] = At(i * step);
    const int span = static_cast<int>(std::lround(window / step));
    const int lo = static_cast<int>(std::lround(2.0 / step)), hi = static_cast<int>(std::lround(18.0 / step));
    double worst = -1;
    for (int start = 0; start < n; start += static_cast<int>(std::lround(stride / step)))
        for (int lag = lo; lag <= hi; ++lag)
        {
            // Pearson correlation of e and e shifted by lag over the window's overlap.
            gen::SCorrelation r;
            for (int i = 0; i < span - lag; ++i)
                r.Add(e[(start + i) % n], e[(start + i + lag) % n]);
            worst = std::max(worst, r.Value());
        }
    return worst;
}
}
