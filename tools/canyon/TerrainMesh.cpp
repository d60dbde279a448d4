// Adaptive triangulation (right-triangle bisection with per-midpoint error,
// so neighbouring triangles always agree and the mesh has no cracks).
#include "tools/canyon/TerrainMesh.h"

#include "tools/canyon/RockEdges.h"

#include "tools/common/Noise.h"
#include "tools/common/Parallel.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace gen
{
const char* MaterialTexture(int material)
{
    static const char* const s_Names[MatCount] = {
        "textures/rock.jpg", "textures/scree.jpg", "textures/sand.jpg", "textures/riverbed.jpg", "textures/caprock.jpg"};
    return s_Names[material];
}

namespace
{
// Largest triangle leg in cells: keeps faces small enough for the light
// pages and the ray grid.
const int MaxLeg = 64;
// Triangles longer than this across which the ground cover changes are
// always split, so that cover boundaries follow their fields closely.
const int CoverLeg = 2;
const float Forced = 1e9f;

class CBisection
{
public:
    CBisection(const std::vector<double>& h, const std::vector<uint8_t>& covers, int size)
        : m_H(h), m_Covers(covers), m_nSize(size), m_Errors(h.size(), 0.0f)
    {
        _ComputeErrors();
    }

    void Extract(double maxError, std::vector<std::array<int, 3>>* out) const
    {
        out->clear();
        int m = m_nSize - 1;
        _Emit(0, 0, m, m, m, 0, maxError, out);
        _Emit(m, m, 0, 0, 0, m, maxError, out);
    }

private:
    void _ComputeErrors()
    {
        // Walk every triangle of the full hierarchy from the smallest up.
        int tile = m_nSize - 1;
        long long numTriangles = static_cast<long long>(tile) * tile * 2 - 2;
        long long numParents = numTriangles - static_cast<long long>(tile) * tile;
        for (long long i = numTriangles - 1; i >= 0; --i)
        {
            long long id = i + 2;
            int ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
            if (id & 1)
            {
                bx = by = cx = tile;
            }
            else
            {
                ax = ay = cy = tile;
            }
            while ((id >>= 1) > 1)
            {
                int mx = (ax + bx) >> 1, my = (ay + by) >> 1;
                if (id & 1)
                {
                    bx = ax; by = ay;
                    ax = cx; ay = cy;
                }
                else
                {
                    ax = bx; ay = by;
                    bx = cx; by = cy;
                }
                cx = mx; cy = my;
            }
            int mx = (ax + bx) >> 1, my = (ay + by) >> 1;
            double interp = (_h(ax, ay) + _h(bx, by)) / 2;
            size_t mid = static_cast<size_t>(my) * m_nSize + mx;
            float err = static_cast<float>(std::fabs(interp - m_H[mid]));
            if (std::abs(ax - cx) + std::abs(ay - cy) > CoverLeg)
            {
                // Where there is no cover the slope picks the material, and
                // the height error already refines the slopes.
                const uint8_t k[4] = {_cover(ax, ay), _cover(bx, by), _cover(cx, cy), m_Covers[mid]};
                uint8_t seen = 0;
                for (uint8_t c : k)
                    if (c != CoverNone)
                        seen |= static_cast<uint8_t>(1u << c);
                if (seen & (seen - 1))
                    err = Forced;
            }
            m_Errors[mid] = std::max(m_Errors[mid], err);
            if (i < numParents)
            {
                int lcx = ((ax + cx) >> 1), lcy = ((ay + cy) >> 1);
                int rcx = ((bx + cx) >> 1), rcy = ((by + cy) >> 1);
                m_Errors[mid] = std::max({m_Errors[mid], m_Errors[static_cast<size_t>(lcy) * m_nSize + lcx],
                                          m_Errors[static_cast<size_t>(rcy) * m_nSize + rcx]});
            }
        }
    }

    double _h(int x, int y) const { return m_H[static_cast<size_t>(y) * m_nSize + x]; }
    uint8_t _cover(int x, int y) const { return m_Covers[static_cast<size_t>(y) * m_nSize + x]; }

    void _Emit(int ax, int ay, int bx, int by, int cx, int cy, double maxError,
               std::vector<std::array<int, 3>>* out) const
    {
        int mx = (ax + bx) >> 1, my = (ay + by) >> 1;
        int leg = std::abs(ax - cx) + std::abs(ay - cy);
        if (leg > 1 && (m_Errors[static_cast<size_t>(my) * m_nSize + mx] > maxError || leg > MaxLeg))
        {
            _Emit(cx, cy, ax, ay, mx, my, maxError, out);
            _Emit(bx, by, cx, cy, mx, my, maxError, out);
            return;
        }
        out->push_back({ay * m_nSize + ax, by * m_nSize + bx, cy * m_nSize + cx});
    }

    const std::vector<double>& m_H;
    const std::vector<uint8_t>& m_Covers;
    int m_nSize;
    std::vector<float> m_Errors;
};

}

double WallShift(const V3& p)
{
    // About 2,000 units a swing, at most a few hundred units of shift: the
    // texture stretches and shrinks along a wall by up to about a third.
    return 260.0 * Fbm2((p.x + 0.5 * p.z) / 2100.0 + 3.7, (p.y - 0.4 * p.z) / 2100.0 - 1.9, 0x5EEDu, 3);
}

// The ground's normal over about 200 units around a point: which way a wall
// faces, whatever its ledges and steps do.
V3 BroadNormal(const CCanyon& canyon, const V3& p)
{
    V3 sum = canyon.NormalAt(p.x, p.y);
    for (int k = 0; k < 8; ++k)
    {
        const double a = k * Pi / 4;
        sum += canyon.NormalAt(p.x + 90.0 * std::cos(a), p.y + 90.0 * std::sin(a));
    }
    return Normalize(sum);
}

int ChooseMaterial(const CCanyon& canyon, const V3& centroid, const V3& normal)
{
    // The slope of the ground over a few cells, not of the face alone, so
    // that rugged slopes do not flicker between rock and ground.
    const double nz = 0.5 * normal.z + 0.5 * canyon.NormalAt(centroid.x, centroid.y).z;
    if (nz < 0.72)
        return MatRock;
    const SCanyonSample at = canyon.Evaluate(centroid.x, centroid.y);
    switch (at.cover)
    {
    case CoverSand: return MatSand;
    case CoverRiverBed: return MatRiverBed;
    case CoverScree: return MatScree;
    default: break;
    }
    // Ledges and steps within a wall are rock like the wall, so that its
    // bands run on across them; the talus above the floor's cover is
    // scree; broad benches higher up and the tableland are caprock with scrub.
    if (nz < 0.8 || BroadNormal(canyon, centroid).z < 0.85)
        return MatRock;
    return centroid.z < at.floorZ + 300.0 ? MatScree : MatCaprock;
}

V3 CoverTint(int cover)
{
    // The sand, scree and river bed textures share one mean tone; these
    // carry their colours. Bare rock keeps its own.
    static const V3 s_Tints[4] = {V3(1, 1, 1), V3(1.0, 0.95, 0.88), V3(0.86, 0.90, 0.96), V3(0.90, 0.80, 0.74)};
    return s_Tints[cover];
}

V3 GroundTint(const CCanyon& canyon, const V3& point)
{
    const SCanyonSample at = canyon.Evaluate(point.x, point.y);
    V3 tint;
    for (int c = CoverNone; c <= CoverScree; ++c)
        tint += CoverTint(c) * at.share[c];
    return tint;
}

namespace
{
// Patches of one material smaller than this (square units) take the
// material around them: no lone faces of scree on a ledge, of rock in a
// field of sand.
const double MinPatch = 8000.0;

struct SPatches
{
    std::vector<int> root;
    int Find(int i)
    {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    }
};

// materials[t] may change; neighbours[t] lists the faces across t's edges.
void MergeSmallPatches(const std::vector<std::array<int, 3>>& neighbours, const std::vector<double>& area,
                       const std::vector<double>& slope, std::vector<int>* materials)
{
    const int n = static_cast<int>(materials->size());
    std::vector<int>& mat = *materials;
    for (int pass = 0; pass < 2; ++pass)
    {
        SPatches p;
        p.root.resize(n);
        for (int i = 0; i < n; ++i)
            p.root[i] = i;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
            {
                const int j = neighbours[i][k];
                if (j >= 0 && mat[j] == mat[i])
                {
                    const int a = p.Find(i), b = p.Find(j);
                    if (a != b)
                        p.root[std::max(a, b)] = std::min(a, b);
                }
            }
        std::vector<double> patchArea(n, 0.0);
        for (int i = 0; i < n; ++i)
            patchArea[p.Find(i)] += area[i];
        // The material most often met across the edges of each small patch.
        std::vector<std::array<int, MatCount>> votes(n);
        for (int i = 0; i < n; ++i)
        {
            const int r = p.Find(i);
            if (patchArea[r] >= MinPatch)
                continue;
            for (int k = 0; k < 3; ++k)
            {
                const int j = neighbours[i][k];
                if (j >= 0 && p.Find(j) != r)
                    ++votes[r][mat[j]];
            }
        }
        std::vector<int> next = mat;
        for (int i = 0; i < n; ++i)
        {
            const int r = p.Find(i);
            if (patchArea[r] >= MinPatch)
                continue;
            int best = -1;
            for (int m = 0; m < MatCount; ++m)
                if (votes[r][m] > 0 && (best < 0 || votes[r][m] > votes[r][best]))
                    best = m;
            // Rock is mapped on walls and the ground flat: a flat face keeps
            // its ground, a steep one its rock.
            if (best < 0 || (best == MatRock && slope[i] > 0.9) || (best != MatRock && slope[i] < 0.5))
                continue;
            next[i] = best;
        }
        mat.swap(next);
    }
}
}

namespace
{
// The faces within a budget of triangles from the bisection, with their
// materials and the rock's boundaries cut along smooth lines.
SCutMesh MaterialFaces(const CCanyon& canyon, const CBisection& bis, int maxFaces)
{
    const int size = canyon.GridSize();
    // Smallest error threshold whose mesh fits the face budget.
    std::vector<std::array<int, 3>> tris;
    double lo = 0.5, hi = 400.0;
    for (int it = 0; it < 18; ++it)
    {
        double mid = std::sqrt(lo * hi);
        bis.Extract(mid, &tris);
        if (static_cast<int>(tris.size()) > maxFaces)
            lo = mid;
        else
            hi = mid;
    }
    bis.Extract(hi, &tris);

    auto gridPos = [&](int idx) {
        int i = idx % size, j = idx / size;
        return V3(canyon.GridX(i), canyon.GridX(j), canyon.H(i, j));
    };
    auto gridNormal = [&](int idx) {
        int i = idx % size, j = idx / size;
        return canyon.NormalAt(canyon.GridX(i), canyon.GridX(j));
    };

    // Winding, normals and the material of every triangle, then small
    // patches merged into their surroundings.
    const int nt = static_cast<int>(tris.size());
    std::vector<double> area(nt), slope(nt);
    std::vector<int> materials(nt);
    ParallelFor(nt, [&](int i) {
        std::array<int, 3>& t = tris[i];
        V3 p[3] = {gridPos(t[0]), gridPos(t[1]), gridPos(t[2])};
        V3 n = Cross(p[1] - p[0], p[2] - p[0]);
        if (n.z < 0)
        {
            std::swap(t[1], t[2]);
            n = -n;
        }
        area[i] = 0.5 * Length(n);
        n = Normalize(n);
        slope[i] = n.z;
        materials[i] = ChooseMaterial(canyon, (p[0] + p[1] + p[2]) * (1.0 / 3.0), n);
    });
    std::vector<std::array<int, 3>> neighbours(nt, {-1, -1, -1});
    {
        std::unordered_map<uint64_t, int> edges;
        edges.reserve(static_cast<size_t>(nt) * 2);
        for (int i = 0; i < nt; ++i)
            for (int k = 0; k < 3; ++k)
            {
                const uint32_t a = static_cast<uint32_t>(tris[i][k]), b = static_cast<uint32_t>(tris[i][(k + 1) % 3]);
                const uint64_t key = static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b);
                auto it = edges.find(key);
                if (it == edges.end())
                {
                    edges.emplace(key, i * 3 + k);
                    continue;
                }
                const int j = it->second / 3;
                neighbours[i][k] = j;
                neighbours[j][it->second % 3] = i;
            }
    }
    MergeSmallPatches(neighbours, area, slope, &materials);

    // The rock's boundaries moved onto smooth lines, cutting the faces they cross.
    SCutMesh cut;
    cut.points.resize(static_cast<size_t>(size) * size);
    cut.normals.resize(cut.points.size());
    ParallelFor(size, [&](int j) {
        for (int i = 0; i < size; ++i)
        {
            cut.points[static_cast<size_t>(j) * size + i] = gridPos(j * size + i);
            cut.normals[static_cast<size_t>(j) * size + i] = gridNormal(j * size + i);
        }
    });
    cut.tris.swap(tris);
    cut.materials.swap(materials);
    SmoothRockEdges(&cut);
    return cut;
}
}

STerrainMesh BuildTerrainMesh(const CCanyon& canyon, int maxFaces)
{
    CBisection bis(canyon.Heights(), canyon.Covers(), canyon.GridSize());
    // The cuts add faces (about a third): take fewer from the bisection, in
    // proportion, until the whole fits.
    int budget = maxFaces;
    SCutMesh cut = MaterialFaces(canyon, bis, budget);
    for (int pass = 0; pass < 4 && static_cast<int>(cut.tris.size()) > maxFaces; ++pass)
    {
        budget = static_cast<int>(static_cast<double>(budget) * maxFaces / cut.tris.size()) - 100;
        cut = MaterialFaces(canyon, bis, budget);
    }

    STerrainMesh mesh;
    mesh.faces.reserve(cut.tris.size());
    // One output vertex per (point, mapping): 0 flat, 1 wall along y, 2 wall along x.
    std::vector<int> remap(cut.points.size() * 3, -1);
    for (size_t i = 0; i < cut.tris.size(); ++i)
    {
        const std::array<int, 3>& t = cut.tris[i];
        const V3 p[3] = {cut.points[t[0]], cut.points[t[1]], cut.points[t[2]]};
        SMeshFace f;
        f.shader = cut.materials[i];
        // Rock is mapped along the way the wall faces, taken broadly so that
        // neighbouring faces of one wall share a mapping.
        int mapping = 0;
        if (f.shader == MatRock)
        {
            const V3 b = BroadNormal(canyon, (p[0] + p[1] + p[2]) * (1.0 / 3.0));
            mapping = std::fabs(b.x) > std::fabs(b.y) ? 1 : 2;
        }
        for (int c = 0; c < 3; ++c)
        {
            int& slot = remap[static_cast<size_t>(t[c]) * 3 + mapping];
            if (slot < 0)
            {
                SMeshVertex v;
                v.pos = p[c];
                // Multiples of 1/64 print exactly and read back as the same floats.
                v.pos.z = std::round(v.pos.z * 64.0) / 64.0;
                v.normal = cut.normals[t[c]];
                if (mapping == 0)
                {
                    v.s = v.pos.x / GroundRepeat;
                    v.t = -v.pos.y / GroundRepeat;
                }
                else
                {
                    double along = mapping == 1 ? v.pos.y : v.pos.x;
                    v.s = (along + WallShift(v.pos)) / WallRepeat;
                    // Rows of the rock image run downwards through two strata periods.
                    v.t = -(v.pos.z - CCanyon::StrataBase) / WallRepeatHeight;
                }
                slot = static_cast<int>(mesh.vertices.size());
                mesh.vertices.push_back(v);
            }
            f.v[c] = slot;
        }
        mesh.faces.push_back(f);
    }
    return mesh;
}
}
