// The rock's share at each point, smoothed, and the faces cut along its
// half-way line (marching triangles).
#include "tools/canyon/RockEdges.h"

#include "tools/canyon/TerrainMesh.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace gen
{
namespace
{
// Cut points keep this far from either end of their edge, so that no
// piece is a sliver too thin to light.
const double EdgeMargin = 0.12;
// Smoothing passes of the rock share over each point's neighbours: each
// pass straightens the line over about one more face.
const int SmoothingPasses = 2;

uint64_t EdgeKey(int a, int b)
{
    const uint32_t lo = static_cast<uint32_t>(std::min(a, b)), hi = static_cast<uint32_t>(std::max(a, b));
    return static_cast<uint64_t>(lo) << 32 | hi;
}

struct SShares
{
    std::vector<double> rock;  // 0..1 per point
    std::vector<int> ground;   // the ground material with most area around each point
};

SShares PointShares(const SCutMesh& m)
{
    const size_t np = m.points.size();
    std::vector<std::array<double, MatCount>> area(np);
    for (auto& a : area)
        a.fill(0.0);
    for (size_t t = 0; t < m.tris.size(); ++t)
    {
        const std::array<int, 3>& f = m.tris[t];
        const double a = 0.5 * Length(Cross(m.points[f[1]] - m.points[f[0]], m.points[f[2]] - m.points[f[0]]));
        for (int c = 0; c < 3; ++c)
            area[f[c]][m.materials[t]] += a + 1e-9;
    }
    SShares s;
    s.rock.assign(np, 0.0);
    s.ground.assign(np, MatScree);
    for (size_t p = 0; p < np; ++p)
    {
        double total = 0, best = 0;
        for (int k = 0; k < MatCount; ++k)
        {
            total += area[p][k];
            if (k != MatRock && area[p][k] > best)
            {
                best = area[p][k];
                s.ground[p] = k;
            }
        }
        s.rock[p] = total > 0 ? area[p][MatRock] / total : 0.0;
    }
    // Half the point's own share, half its neighbours' mean.
    std::vector<double> sum(np), count(np);
    for (int pass = 0; pass < SmoothingPasses; ++pass)
    {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(count.begin(), count.end(), 0.0);
        for (const std::array<int, 3>& f : m.tris)
            for (int c = 0; c < 3; ++c)
            {
                const int a = f[c], b = f[(c + 1) % 3];
                sum[a] += s.rock[b];
                sum[b] += s.rock[a];
                count[a] += 1;
                count[b] += 1;
            }
        for (size_t p = 0; p < np; ++p)
            if (count[p] > 0)
                s.rock[p] = 0.5 * s.rock[p] + 0.5 * sum[p] / count[p];
    }
    return s;
}
}  // namespace

void SmoothRockEdges(SCutMesh* mesh)
{
    SCutMesh& m = *mesh;
    const SShares s = PointShares(m);
    auto inside = [&](int p) { return s.rock[p] >= 0.5; };

    // The point on edge (a, b) where the share crosses one half, made once
    // per edge from its ends in a fixed order, so both faces get the same.
    std::unordered_map<uint64_t, int> cuts;
    auto cut = [&](int a, int b) {
        const uint64_t key = EdgeKey(a, b);
        auto it = cuts.find(key);
        if (it != cuts.end())
            return it->second;
        const int lo = std::min(a, b), hi = std::max(a, b);
        const double t = Clamp((0.5 - s.rock[lo]) / (s.rock[hi] - s.rock[lo]), EdgeMargin, 1.0 - EdgeMargin);
        const int id = static_cast<int>(m.points.size());
        m.points.push_back(Lerp(m.points[lo], m.points[hi], t));
        m.normals.push_back(Normalize(Lerp(m.normals[lo], m.normals[hi], t)));
        cuts.emplace(key, id);
        return id;
    };

    std::vector<std::array<int, 3>> tris;
    std::vector<int> materials;
    tris.reserve(m.tris.size() + m.tris.size() / 8);
    materials.reserve(tris.capacity());
    for (size_t i = 0; i < m.tris.size(); ++i)
    {
        const std::array<int, 3> f = m.tris[i];
        // The ground side's material: the face's own, or the ground around
        // its corner of least rock.
        int ground = m.materials[i];
        if (ground == MatRock)
        {
            int least = f[0];
            for (int c = 1; c < 3; ++c)
                if (s.rock[f[c]] < s.rock[least])
                    least = f[c];
            ground = s.ground[least];
        }
        const int in = inside(f[0]) + inside(f[1]) + inside(f[2]);
        if (in == 0 || in == 3)
        {
            tris.push_back(f);
            materials.push_back(in == 3 ? MatRock : ground);
            continue;
        }
        // The corner alone on its side, then the other two in order.
        int k = 0;
        while ((inside(f[k]) ? 1 : 0) == (in == 1 ? 0 : 1))
            ++k;
        const int p = f[k], q1 = f[(k + 1) % 3], q2 = f[(k + 2) % 3];
        const int m1 = cut(p, q1), m2 = cut(p, q2);
        const int lone = inside(p) ? MatRock : ground, rest = inside(p) ? ground : MatRock;
        tris.push_back({p, m1, m2});
        materials.push_back(lone);
        tris.push_back({m1, q1, q2});
        materials.push_back(rest);
        tris.push_back({m1, q2, m2});
        materials.push_back(rest);
    }
    m.tris.swap(tris);
    m.materials.swap(materials);
}
}
