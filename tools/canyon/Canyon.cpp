// Canyon height field: centre line, cross profile, strata terracing.
#include "tools/canyon/Canyon.h"

#include "tools/common/Noise.h"
#include "tools/common/Parallel.h"

#include <cmath>

namespace gen
{
namespace
{
// Builds a closed canyon from a seed and answers height, cover and strata queries about it.
// Generate makes the centre line, the strata and the segment buckets, then samples Evaluate over
// the grid into heights and covers and derives normals from the heights. Evaluate finds the
// nearest point of the line, shapes a profile from floor to plateau, terraces it and adds floor
// detail before the cover is chosen. HeightAt and NormalAt interpolate the stored grid, while
// Evaluate needs only the line, buckets and strata.
const double BucketReach = 2600.0;  // beyond this from the centre line: tableland
const double LineStep = 40.0;
}

void CCanyon::Generate(uint32_t seed, int gridSize)
{
    m_nSeed = seed;
    m_nGrid = gridSize;
    // The shape's random numbers come from this one sequence, so adding or reordering a draw
    // changes the later ones for the same seed.
    CRandom rnd(seed);

    // A closed loop r(theta) with a few harmonics, then meanders along it.
    const int raw = 4096;
    // The index is the harmonic number, and the sum starts at 2. The largest amplitudes add up to
    // 0.385, so r stays between 0.615 and 1.385 times r0 and the loop keeps clear of its centre.
    double amp[6] = {0, 0, rnd.Range(0.16, 0.21), rnd.Range(0.07, 0.10), rnd.Range(0.03, 0.05), rnd.Range(0.015, 0.025)};
    double phase[6];
    for (double& p : phase)
        p = rnd.Range(0, 2 * Pi);
    const double r0 = 7700.0;
    std::vector<V3> base(raw);
    for (int k = 0; k < raw; ++k)
    {
        double th = 2 * Pi * k / raw;
        double r = 1.0;
        for (int i = 2; i < 6; ++i)
            r += amp[i] * std::sin(i * th + phase[i]);
        r *= r0;
        base[k] = V3(r * std::cos(th) * 1.04, r * std::sin(th) * 0.96, 0);
    }
    // Two trains of meanders, a broad one and a tighter one.
    const int meanders = 7, meanders2 = 13;
    const double meanderAmp = rnd.Range(650, 800), meanderAmp2 = rnd.Range(200, 260);
    const double meanderPhase = rnd.Range(0, 2 * Pi), meanderPhase2 = rnd.Range(0, 2 * Pi);
    std::vector<V3> bent(raw);
    for (int k = 0; k < raw; ++k)
    {
        V3 t = Normalize(base[(k + 1) % raw] - base[(k + raw - 1) % raw]);
        V3 n(-t.y, t.x, 0);
        // Whole numbers of meanders per loop make the offset at k = raw equal the one at 0, so the
        // line closes without a step.
        double off = meanderAmp * std::sin(2 * Pi * meanders * k / raw + meanderPhase)
                   + meanderAmp2 * std::sin(2 * Pi * meanders2 * k / raw + meanderPhase2);
        bent[k] = base[k] + n * off;
    }
    // Resample at equal arc length.
    std::vector<double> acc(raw + 1, 0.0);
    for (int k = 0; k < raw; ++k)
        acc[k + 1] = acc[k] + Length(bent[(k + 1) % raw] - bent[k]);
    double total = acc[raw];
    int count = static_cast<int>(std::floor(total / LineStep));
    // The step is stretched slightly so that a whole number of them closes the loop: a total of
    // 60010 gives 1500 steps of 40.007.
    m_dStep = total / count;
    m_dLength = total;
    m_Line.assign(count, V3());
    int seg = 0;
    for (int i = 0; i < count; ++i)
    {
        double s = i * m_dStep;
        while (seg < raw - 1 && acc[seg + 1] < s)
            ++seg;
        double t = (s - acc[seg]) / (acc[seg + 1] - acc[seg]);
        m_Line[i] = Lerp(bent[seg], bent[(seg + 1) % raw], t);
    }
    m_nMeanders = std::max(1, static_cast<int>(std::lround(total / 2600.0)));
    m_dMeanderPhase = rnd.Range(0, 2 * Pi);

    // Strata: horizontal layers of varied thickness and hardness.
    m_StrataBounds.clear();
    m_StrataHard.clear();
    double z = 0;
    while (z < StrataPeriod)
    {
        m_StrataBounds.push_back(z);
        m_StrataHard.push_back(rnd.Range(0.15, 1.0));
        z += rnd.Range(70, 230);
    }
    // A last layer thinner than 60 is dropped and the one below it then reaches to the end of the
    // period. The size test keeps at least one layer.
    if (StrataPeriod - m_StrataBounds.back() < 60 && m_StrataBounds.size() > 1)
    {
        m_StrataBounds.pop_back();
        m_StrataHard.pop_back();
    }

    // Segment buckets.
    m_dBucket = 500.0;
    m_nBuckets = static_cast<int>(std::ceil(2 * Extent / m_dBucket));
    m_BucketSegs.assign(static_cast<size_t>(m_nBuckets) * m_nBuckets, {});
    for (int i = 0; i < count; ++i)
    {
        const V3& a = m_Line[i];
        const V3& b = m_Line[(i + 1) % count];
        // A segment is listed in each bucket that its box, widened by BucketReach, touches inside
        // the grid, so _Nearest need only search the bucket holding its point. A span of 40 + 2 *
        // 2600 = 5240 touches 11 or 12 buckets.
        int x0 = static_cast<int>(std::floor((std::min(a.x, b.x) - BucketReach + Extent) / m_dBucket));
        int x1 = static_cast<int>(std::floor((std::max(a.x, b.x) + BucketReach + Extent) / m_dBucket));
        int y0 = static_cast<int>(std::floor((std::min(a.y, b.y) - BucketReach + Extent) / m_dBucket));
        int y1 = static_cast<int>(std::floor((std::max(a.y, b.y) + BucketReach + Extent) / m_dBucket));
        for (int by = std::max(0, y0); by <= std::min(m_nBuckets - 1, y1); ++by)
            for (int bx = std::max(0, x0); bx <= std::min(m_nBuckets - 1, x1); ++bx)
                m_BucketSegs[static_cast<size_t>(by) * m_nBuckets + bx].push_back(i);
    }

    // Sample the grid.
    m_Heights.assign(static_cast<size_t>(m_nGrid) * m_nGrid, 0.0);
    m_Covers.assign(m_Heights.size(), CoverNone);
    ParallelFor(m_nGrid, [&](int j) {
        for (int i = 0; i < m_nGrid; ++i)
        {
            SCanyonSample sample = Evaluate(GridX(i), GridX(j));
            m_Heights[static_cast<size_t>(j) * m_nGrid + i] = sample.z;
            m_Covers[static_cast<size_t>(j) * m_nGrid + i] = static_cast<uint8_t>(sample.cover);
        }
    });
    m_Normals.assign(m_Heights.size(), V3(0, 0, 1));
    double c = Cell();
    // A separate pass, because row j reads the heights of rows j - 1 and j + 1, which must be
    // finished.
    ParallelFor(m_nGrid, [&](int j) {
        for (int i = 0; i < m_nGrid; ++i)
        {
            int il = std::max(0, i - 1), ir = std::min(m_nGrid - 1, i + 1);
            int jd = std::max(0, j - 1), ju = std::min(m_nGrid - 1, j + 1);
            // Dividing by ir - il allows for the one-sided difference at the border: 2 cells
            // inside, 1 at the edge. The grid therefore needs at least two points per side.
            double dx = (H(ir, j) - H(il, j)) / ((ir - il) * c);
            double dy = (H(i, ju) - H(i, jd)) / ((ju - jd) * c);
            m_Normals[static_cast<size_t>(j) * m_nGrid + i] = Normalize(V3(-dx, -dy, 1));
        }
    });
}

double CCanyon::HeightAt(double x, double y) const
{
    return Bilinear(LocateOnGrid(x, y, Extent, Cell(), m_nGrid), [&](int i, int j) { return H(i, j); });
}

V3 CCanyon::NormalAt(double x, double y) const
{
    return Normalize(Bilinear(LocateOnGrid(x, y, Extent, Cell(), m_nGrid),
                              [&](int i, int j) { return m_Normals[static_cast<size_t>(j) * m_nGrid + i]; }));
}

// Points outside the buckets, or in an empty one, get a distance of 5200, which puts them on the
// plateau. For this BucketReach must exceed floor half-width plus wall width, at most 600 + 1240
// with noise within -1 to 1.
void CCanyon::_Nearest(double x, double y, double* dist, double* lateral, double* along) const
{
    *dist = BucketReach * 2;
    *lateral = BucketReach * 2;
    *along = 0;
    int bx = static_cast<int>(std::floor((x + Extent) / m_dBucket));
    int by = static_cast<int>(std::floor((y + Extent) / m_dBucket));
    if (bx < 0 || by < 0 || bx >= m_nBuckets || by >= m_nBuckets)
        return;
    const std::vector<int>& segs = m_BucketSegs[static_cast<size_t>(by) * m_nBuckets + bx];
    double best = 1e300;
    int n = static_cast<int>(m_Line.size());
    for (int i : segs)
    {
        const V3& a = m_Line[i];
        const V3& b = m_Line[(i + 1) % n];
        double ex = b.x - a.x, ey = b.y - a.y;
        double t = Saturate(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey));
        double qx = a.x + ex * t - x, qy = a.y + ey * t - y;
        double d2 = qx * qx + qy * qy;
        if (d2 < best)
        {
            best = d2;
            // Positive means left of the line's direction. For a segment from (0,0) to (40,0), the
            // point (10,30) gives t = 0.25 and side = 1200, so lateral is +30.
            double side = ex * (y - a.y) - ey * (x - a.x);
            *dist = std::sqrt(d2);
            *lateral = side >= 0 ? *dist : -*dist;
            *along = (i + t) * m_dStep;
        }
    }
}

double CCanyon::_Periodic(double s, uint32_t salt, double wavelength) const
{
    int cycles = std::max(1, static_cast<int>(std::lround(m_dLength / wavelength)));
    double a = 2 * Pi * s / m_dLength;
    // s walks round a circle in noise space with a circumference of cycles units, so the value at
    // the end of the loop meets the one at its start. A length of 60010 and a wavelength of 900
    // give 67 cycles and r = 10.7.
    double r = cycles / (2 * Pi);
    return Noise2(r * std::cos(a) + 31.7, r * std::sin(a) - 12.3, m_nSeed * 7919u + salt);
}

double CCanyon::_Plateau(double x, double y) const
{
    uint32_t s = m_nSeed * 104729u;
    double h = 1350.0 + 330.0 * Fbm2(x / 7000.0, y / 7000.0, s + 1, 4);
    // Mesas: broad raised blocks; buttes: small steep towers.
    double m = Fbm2(x / 3800.0 + 5.3, y / 3800.0 - 2.1, s + 2, 4);
    h += 420.0 * SmoothStep(0.20, 0.29, m);
    double b = Fbm2(x / 1100.0 - 9.1, y / 1100.0 + 4.4, s + 3, 2);
    h += 280.0 * SmoothStep(0.50, 0.56, b);
    // The rim of the world rises into high country that hides the edge.
    double ex = x / 15000.0, ey = y / 15000.0;
    // The fourth-power distance follows a rounded square: (12000, 0) gives 12000 and (12000,
    // 12000) gives about 14270.
    double edge = 15000.0 * std::sqrt(std::sqrt(ex * ex * ex * ex + ey * ey * ey * ey));
    h += 1700.0 * SmoothStep(11500.0, 14800.0, edge) * (0.75 + 0.25 * Noise2(x / 3000.0, y / 3000.0, s + 4));
    return h;
}

double CCanyon::_FloorHalfWidthAt(double x, double y) const
{
    // Depends on position rather than on s, because the nearest s jumps where two stretches of the
    // line are equally close, and the profile would break there.
    return 430.0 + 170.0 * Fbm2(x / 5200.0, y / 5200.0, m_nSeed * 31u + 11u, 2);
}

double CCanyon::_WallWidthAt(double x, double y) const
{
    return 980.0 + 260.0 * Fbm2(x / 6800.0, y / 6800.0, m_nSeed * 31u + 12u, 2);
}

double CCanyon::_FloorZAt(double x, double y) const
{
    return 24.0 * Fbm2(x / 8000.0, y / 8000.0, m_nSeed * 31u + 13u, 2);
}

double CCanyon::FloorHalfWidth(double s) const
{
    V3 c = CentreAt(s);
    return _FloorHalfWidthAt(c.x, c.y);
}

double CCanyon::ChannelOffset(double s) const
{
    double wf = FloorHalfWidth(s);
    return 0.38 * wf * std::sin(2 * Pi * m_nMeanders * s / m_dLength + m_dMeanderPhase)
         + 0.08 * wf * _Periodic(s, 21u, 900.0);
}

V3 CCanyon::CentreAt(double s) const
{
    int n = static_cast<int>(m_Line.size());
    double f = std::fmod(s / m_dStep, static_cast<double>(n));
    // fmod keeps the sign, so a negative s is wrapped back from the end of the line. If a tiny
    // negative f rounds up to n here, the modulo on the indices below brings it back to 0.
    if (f < 0)
        f += n;
    int i = static_cast<int>(f);
    double t = f - i;
    // Catmull-Rom through the line points keeps the curve smooth.
    const V3& p0 = m_Line[(i + n - 1) % n];
    const V3& p1 = m_Line[i % n];
    const V3& p2 = m_Line[(i + 1) % n];
    const V3& p3 = m_Line[(i + 2) % n];
    double t2 = t * t, t3 = t2 * t;
    V3 p = (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5;
    // Floor height from the same spatial field that Evaluate uses.
    return V3(p.x, p.y, _FloorZAt(p.x, p.y));
}

V3 CCanyon::TangentAt(double s) const
{
    V3 a = CentreAt(s - 5), b = CentreAt(s + 5);
    V3 d = b - a;
    d.z = 0;
    return Normalize(d);
}

int CCanyon::StratumAt(double z, double* bottom, double* top) const
{
    double rel = z - StrataBase;
    double off = std::floor(rel / StrataPeriod) * StrataPeriod;
    double zz = rel - off;
    int n = static_cast<int>(m_StrataBounds.size());
    // The first bound above zz ends the layer. With bounds 0, 120 and 300, zz = 150 finds index 2,
    // so k = 1; a height exactly on a bound belongs to the layer above it.
    int k = static_cast<int>(std::upper_bound(m_StrataBounds.begin(), m_StrataBounds.end(), zz) - m_StrataBounds.begin()) - 1;
    k = std::max(0, std::min(n - 1, k));
    if (bottom)
        *bottom = StrataBase + off + m_StrataBounds[k];
    if (top)
        *top = StrataBase + off + (k + 1 < n ? m_StrataBounds[k + 1] : StrataPeriod);
    return k;
}

double CCanyon::StratumHardness(int layer) const
{
    return m_StrataHard[static_cast<size_t>(layer) % m_StrataHard.size()];
}

double CCanyon::_Terrace(double y) const
{
    if (y <= StrataBase)
        return y;
    double b, t;
    int k = StratumAt(y, &b, &t);
    double hard = m_StrataHard[k];
    double f = (y - b) / (t - b);
    double p = 1.0 + 6.0 * hard;
    // 0 and 1 map to themselves, so layers join without a gap, while heights between them sink and
    // leave a steep rise near the top. With hard = 1 and f = 0.5, pow gives 0.008 and g is 0.047.
    double g = Mix(f, std::pow(f, p), 0.92 * hard);
    return b + (t - b) * g;
}

SCanyonSample CCanyon::Evaluate(double x, double y) const
{
    SCanyonSample out;
    double d, lat, s;
    _Nearest(x, y, &d, &lat, &s);
    out.dist = d;
    out.lateral = lat;
    out.along = s;

    uint32_t sd = m_nSeed * 31u;
    double wf = _FloorHalfWidthAt(x, y);
    double ww = _WallWidthAt(x, y);
    double fz = _FloorZAt(x, y);
    out.floorZ = fz;
    double hp = _Plateau(x, y);

    // Cross profile: a gentle talus foot, then steepening walls to the rim.
    double e = Saturate((d - wf) / ww);
    // Both pieces meet at g = 0.3 when e = 0.4. The exponent 1.5 makes the foot start flat: e =
    // 0.2 gives only 0.11.
    double g = e < 0.4 ? 0.3 * std::pow(e / 0.4, 1.5) : 0.3 + 0.7 * std::pow((e - 0.4) / 0.6, 0.85);
    double foot = 15.0 * SmoothStep(0.3 * wf, wf, d);
    double raw = fz + foot + (hp - fz) * g;
    // Irregular ledge edges.
    raw += 14.0 * Fbm2(x / 260.0, y / 260.0, sd + 14u, 3) * SmoothStep(0.0, 0.05, e);

    // Terracing follows the ledge noise, so that the noise moves the edges while the strata stay
    // level, and precedes the ripples and channel, which would otherwise be stepped too.
    double z = _Terrace(raw);
    // These values stand for no channel away from the floor; _CoverAt checks dc against 1e8.
    double dc = 1e9, bw = 0;
    if (d < wf * 1.02)
    {
        // Sand ripples and the dry channel.
        z += 5.0 * Fbm2(x / 420.0, y / 420.0, sd + 15u, 3) * (1.0 - SmoothStep(0.8 * wf, wf, d));
        double c = ChannelOffset(s);
        bw = 62.0 + 18.0 * Noise1(s / 700.0, sd + 16u);
        dc = std::fabs(lat - c);
        if (dc < bw)
            z -= 13.0 * (1.0 - SmoothStep(0.45 * bw, bw, dc));
    }
    out.z = z;
    _CoverAt(x, y, z, wf, dc, bw, &out);
    return out;
}

// The cover follows smooth fields, so that it lies in broad regions: the
// river bed a band along the channel with ragged banks, the scree a lumpy
// apron along the foot of each wall that reaches up to 150 units onto the
// floor in fans and leaves it bare in places, sand between; above the talus
// there is none. Each test is a margin against a field; the hard cover is
// its sign, the soft shares a smooth step over it.
void CCanyon::_CoverAt(double x, double y, double height, double wf, double dc, double bw, SCanyonSample* at) const
{
    const uint32_t sd = m_nSeed * 31u;
    const double soft = 40.0;
    // The smaller margin decides, so both must be positive: 50 above the floor but 300 beyond wf
    // gives min(30, -50) = -50 and no cover. floorZ and dist must already be set in the sample.
    const double ground = std::min(at->floorZ + 80.0 - height, wf + 250.0 - at->dist);
    const double river = bw * (0.85 + 0.25 * Fbm2(x / 170.0, y / 170.0, sd + 17u, 2)) - dc;
    const double apron = -20.0 + 170.0 * Saturate(0.5 + 1.3 * Fbm2(x / 420.0, y / 420.0, sd + 18u, 3));
    const double scree = at->dist - (wf - apron);
    if (ground < 0)
        at->cover = CoverNone;
    else if (river > 0)
        at->cover = CoverRiverBed;
    else
        at->cover = scree > 0 ? CoverScree : CoverSand;
    const double g = SmoothStep(-soft, soft, ground);
    const double r = dc < 1e8 ? SmoothStep(-soft, soft, river) : 0.0;
    // Scree takes its part of what the river leaves, so sand, the remainder, cannot go negative
    // and the four shares add up to 1. With g = 1, r = 0.5 and a scree step of 0.5, scree and sand
    // get 0.25 each.
    const double sc = SmoothStep(-soft, soft, scree) * (1 - r);
    at->share[CoverNone] = 1 - g;
    at->share[CoverRiverBed] = g * r;
    at->share[CoverScree] = g * sc;
    at->share[CoverSand] = g * (1 - r - sc);
}
}
