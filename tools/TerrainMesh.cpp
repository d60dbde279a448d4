// Adaptive triangulation (right-triangle bisection with per-midpoint error,
// so neighbouring triangles always agree and the mesh has no cracks).
#include "tools/TerrainMesh.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace gen
{
// Turns a canyon's height grid into a triangle mesh aimed at a face budget, with a material for
// each face and texture coordinates for each vertex. CBisection first stores, at the midpoint of
// each hypotenuse, the error of leaving that grid point out; Extract then splits triangles from
// the top down where the stored error exceeds a threshold. BuildTerrainMesh searches for that
// threshold, turns the faces upward, picks materials through ChooseMaterial and shares vertices
// between faces with the same texture mapping.
const char* MaterialTexture(int material)
{
    // Indexed directly by the material value, so the order must follow the Mat constants and
    // callers must pass 0 to MatCount - 1.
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

// Heights and covers are held by reference and must outlive the object. size - 1 must be a power
// of two, so that repeated halving lands on grid points.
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
        // Ids form a binary tree whose roots 2 and 3 are the two halves of the square. With tile =
        // 4 there are 30 triangles, and the first 14 are parents of others in the list. Going
        // backwards finishes both children before their parent reads them.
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
            // The bits of id, lowest first, pick the child at each split. The corner order must
            // match the calls in _Emit: c is the right-angle corner and a-b the hypotenuse.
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
                // Clearing the lowest set bit leaves something only if two different covers were
                // seen, as in 0110 & 0101 = 0100.
                if (seen & (seen - 1))
                    err = Forced;
            }
            // The triangle across the hypotenuse uses the same slot; keeping the larger error
            // makes both split together.
            m_Errors[mid] = std::max(m_Errors[mid], err);
            if (i < numParents)
            {
                int lcx = ((ax + cx) >> 1), lcy = ((ay + cy) >> 1);
                int rcx = ((bx + cx) >> 1), rcy = ((by + cy) >> 1);
                // Raising a parent to its children's errors makes a split needed deep down split
                // everything above it too.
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
        // Measured along the axes, so a diagonal leg from (0,0) to (1,1) counts 2. At 1 the
        // triangle is half a cell and no grid point lies in the middle of its hypotenuse.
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

int ChooseMaterial(const CCanyon& canyon, const V3& centroid, const V3& normal)
{
    // For a unit normal this is a slope steeper than about 44 degrees, where rock wins whatever
    // the cover. The 0.94 below is about 20 degrees.
    if (normal.z < 0.72)
        return MatRock;
    switch (canyon.Evaluate(centroid.x, centroid.y).cover)
    {
    case CoverSand: return MatSand;
    case CoverRiverBed: return MatRiverBed;
    case CoverScree: return MatScree;
    default: break;
    }
    if (normal.z < 0.94)
        return MatScree;
    return centroid.z > 500 ? MatCaprock : MatSand;
}

STerrainMesh BuildTerrainMesh(const CCanyon& canyon, int maxFaces)
{
    const int size = canyon.GridSize();
    CBisection bis(canyon.Heights(), canyon.Covers(), size);

    // Smallest error threshold whose mesh fits the face budget.
    std::vector<std::array<int, 3>> tris;
    double lo = 0.5, hi = 400.0;
    for (int it = 0; it < 18; ++it)
    {
        // The geometric mean halves the range as a ratio, starting at sqrt(0.5 * 400) = 14.1.
        // Bisection works because a higher threshold never adds triangles.
        double mid = std::sqrt(lo * hi);
        bis.Extract(mid, &tris);
        if (static_cast<int>(tris.size()) > maxFaces)
            lo = mid;
        else
            hi = mid;
    }
    // The last trial may have been over budget, so the mesh is extracted again at hi. The starting
    // value 400 is not tried in the loop: the budget is met only if that threshold can meet it.
    bis.Extract(hi, &tris);

    auto gridPos = [&](int idx) {
        int i = idx % size, j = idx / size;
        return V3(canyon.GridX(i), canyon.GridX(j), canyon.H(i, j));
    };
    auto gridNormal = [&](int idx) {
        int i = idx % size, j = idx / size;
        return canyon.NormalAt(canyon.GridX(i), canyon.GridX(j));
    };

    STerrainMesh mesh;
    mesh.faces.reserve(tris.size());
    // One output vertex per (grid point, mapping): 0 flat, 1 wall along y, 2 wall along x.
    std::vector<int> remap(static_cast<size_t>(size) * size * 3, -1);
    for (auto& t : tris)
    {
        V3 p[3] = {gridPos(t[0]), gridPos(t[1]), gridPos(t[2])};
        V3 n = Cross(p[1] - p[0], p[2] - p[0]);
        // The slope tests in ChooseMaterial rely on an upward normal. p is swapped along with t
        // because p[c] must stay the position of grid point t[c].
        if (n.z < 0)
        {
            std::swap(t[1], t[2]);
            std::swap(p[1], p[2]);
            n = -n;
        }
        n = Normalize(n);
        V3 centroid = (p[0] + p[1] + p[2]) * (1.0 / 3.0);
        SMeshFace f;
        f.shader = ChooseMaterial(canyon, centroid, n);
        int mapping = 0;
        if (f.shader == MatRock)
            mapping = std::fabs(n.x) > std::fabs(n.y) ? 1 : 2;
        for (int c = 0; c < 3; ++c)
        {
            int& slot = remap[static_cast<size_t>(t[c]) * 3 + mapping];
            if (slot < 0)
            {
                SMeshVertex v;
                v.pos = p[c];
                // Multiples of 1/64 print exactly and read back as the same floats.
                v.pos.z = std::round(v.pos.z * 64.0) / 64.0;
                v.normal = gridNormal(t[c]);
                if (mapping == 0)
                {
                    v.s = v.pos.x / GroundRepeat;
                    v.t = -v.pos.y / GroundRepeat;
                }
                else
                {
                    double along = mapping == 1 ? v.pos.y : v.pos.x;
                    v.s = along / WallRepeat;
                    // Rows of the rock image run downwards through one strata period.
                    v.t = -(v.pos.z - CCanyon::StrataBase) / CCanyon::StrataPeriod;
                }
                // slot refers into remap, so this records the index for later faces; the size must
                // be read before push_back changes it.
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
