// The spread of the light at smooth vertices (see LightSpread.h).
#include "media/LightSpread.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace mediatest
{
// Measures how far neighbouring faces disagree about the light at a shared vertex.
// MeasureLightSpread groups face corners by position, getting each corner's texel coordinates from
// FaceShadowTexels and its light from SampleLinear, then reduces the groups to sorted statistics.
// FaceTexelBlock takes the same coordinates but answers which texels a face can touch, so its
// rounding has to agree with SampleLinear's.
void FaceShadowTexels(const STerrainFile& t, const STerrainFile::SFace& f, double s[3], double tt[3])
{
    const math::vector& a = t.positions[f.v[0]];
    const math::vector& b = t.positions[f.v[1]];
    const math::vector& c = t.positions[f.v[2]];
    const math::vector n = math::cross(b - a, c - a);
    const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
    // The axis with the largest normal component is dropped: a normal of (0, 3, 1) projects on x
    // and z. Ties for the largest fall back to x and y.
    int p = 0, q = 1;
    if (nx > ny && nx > nz)
        p = 1, q = 2;
    else if (ny > nx && ny > nz)
        p = 0, q = 2;
    const math::vector* corner[3] = {&a, &b, &c};
    const float m[3] = {std::fmin(std::fmin(a.x, b.x), c.x), std::fmin(std::fmin(a.y, b.y), c.y),
                        std::fmin(std::fmin(a.z, b.z), c.z)};
    for (int k = 0; k < 3; ++k)
    {
        const float pos[3] = {corner[k]->x, corner[k]->y, corner[k]->z};
        const float dp = (pos[p] - m[p]) / 150.0f, dq = (pos[q] - m[q]) / 150.0f;
        // The cast to float happens at the 0..1 scale so that its rounding is kept when scaled
        // back. With tileX 10, a corner 300 units from the face's minimum lands at 10 + 1.5 + 2 =
        // 13.5.
        s[k] = static_cast<float>((f.tileX + 1.5 + dp) * (1.0 / 1024.0)) * 1024.0;
        tt[k] = static_cast<float>((f.tileY + 1.5 + dq) * (1.0 / 1024.0)) * 1024.0;
    }
}

STexelBlock FaceTexelBlock(const double s[3], const double t[3])
{
    const double smin = std::fmin(std::fmin(s[0], s[1]), s[2]), smax = std::fmax(std::fmax(s[0], s[1]), s[2]);
    const double tmin = std::fmin(std::fmin(t[0], t[1]), t[2]), tmax = std::fmax(std::fmax(t[0], t[1]), t[2]);
    // Filtering reads the texel at floor(s - 0.5) and the one after it, hence the + 1 on the upper
    // ends. Corners from 11.5 to 13.5 give columns 11..14.
    return STexelBlock{static_cast<int>(std::floor(smin - 0.5)), static_cast<int>(std::floor(smax - 0.5)) + 1,
                       static_cast<int>(std::floor(tmin - 0.5)), static_cast<int>(std::floor(tmax - 0.5)) + 1};
}

double SampleLinear(const SImage& page, double u, double v, int channel)
{
    // At u = 11.75, x is 11.25: texel 11 weighs 0.75 and texel 12 weighs 0.25.
    const double x = u - 0.5, y = v - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // A single-channel page answers with its one channel whichever is asked for.
    const int c = std::min(channel, page.m_nChannels - 1);
    auto texel = [&](int i, int j) {
        // The remainder of a negative number is negative in C++, so the width is added and the
        // remainder taken again: -1 on a 1024 wide page becomes 1023.
        i = ((i % page.m_nWidth) + page.m_nWidth) % page.m_nWidth;
        j = ((j % page.m_nHeight) + page.m_nHeight) % page.m_nHeight;
        return static_cast<double>(page.m_Pixels[(static_cast<size_t>(j) * page.m_nWidth + i) * page.m_nChannels + c]);
    };
    return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
           (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
}

SLightSpread MeasureLightSpread(const STerrainFile& t, const std::vector<SImage>& pages)
{
    // The faces around each vertex position (vertices repeat with other
    // texture coordinates), with the light each carries there.
    struct SCorner
    {
        math::vector normal;
        double light[3];
    };
    // Keys compare exactly, so only corners with identical coordinates meet in one group.
    std::map<std::tuple<float, float, float>, std::vector<SCorner>> around;
    for (const STerrainFile::SFace& f : t.faces)
    {
        // Faces without a page keep shadow at -1 and contribute no corners.
        if (f.shadow < 0 || f.shadow >= static_cast<int>(pages.size()))
            continue;
        double s[3], tt[3];
        FaceShadowTexels(t, f, s, tt);
        const math::vector& a = t.positions[f.v[0]];
        const math::vector n = math::normalize(math::cross(t.positions[f.v[1]] - a, t.positions[f.v[2]] - a));
        for (int k = 0; k < 3; ++k)
        {
            const math::vector& p = t.positions[f.v[k]];
            SCorner c;
            c.normal = n;
            for (int ch = 0; ch < 3; ++ch)
                c.light[ch] = SampleLinear(pages[f.shadow], s[k], tt[k], ch);
            around[std::make_tuple(p.x, p.y, p.z)].push_back(c);
        }
    }
    const float cos30 = std::cos(30.0f * 3.14159265f / 180.0f);
    std::vector<double> spreads;
    for (const auto& entry : around)
    {
        const std::vector<SCorner>& cs = entry.second;
        if (cs.size() < 2)
            continue;
        bool smooth = true;
        // Every pair has to pass, not just neighbours: normals fanned at 0, 20 and 40 degrees fail
        // on the outer pair. The dot product is signed, so this relies on consistent winding.
        for (size_t i = 0; i < cs.size() && smooth; ++i)
            for (size_t j = i + 1; j < cs.size() && smooth; ++j)
                smooth = math::dot(cs[i].normal, cs[j].normal) >= cos30;
        if (!smooth)
            continue;
        double spread = 0;
        for (int ch = 0; ch < 3; ++ch)
        {
            // The range is taken within one channel before the largest is kept; red values 100,
            // 104 and 110 give 10.
            double lo = 1e9, hi = -1e9;
            for (const SCorner& c : cs)
            {
                lo = std::min(lo, c.light[ch]);
                hi = std::max(hi, c.light[ch]);
            }
            spread = std::max(spread, hi - lo);
        }
        spreads.push_back(spread);
    }
    SLightSpread out;
    out.vertices = static_cast<int>(spreads.size());
    if (spreads.empty())
        return out;
    std::sort(spreads.begin(), spreads.end());
    // For an even count this is the upper of the two middle values; ten spreads use index 5 here
    // and index 9 for p90.
    out.median = spreads[spreads.size() / 2];
    out.p90 = spreads[spreads.size() * 9 / 10];
    // upper_bound skips values equal to 8, so exactly 8 levels does not count as over.
    out.over8 = static_cast<double>(spreads.end() - std::upper_bound(spreads.begin(), spreads.end(), 8.0)) / spreads.size();
    return out;
}
}
