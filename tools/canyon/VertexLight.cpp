// Vertex light (see VertexLight.h).
#include "tools/canyon/VertexLight.h"

#include "tools/common/Parallel.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace gen
{
namespace
{
// Groups the mesh's vertices by position (a vertex repeats with other
// texture coordinates): group[v] is the same for every copy.
std::vector<int> PositionGroups(const STerrainMesh& mesh, int* count)
{
    const int nv = static_cast<int>(mesh.vertices.size());
    std::vector<int> order(nv);
    for (int i = 0; i < nv; ++i)
        order[i] = i;
    auto position = [&](int i) {
        const V3& p = mesh.vertices[i].pos;
        return std::make_tuple(p.x, p.y, p.z);
    };
    // Sorting by position puts all copies of a vertex next to each other, so one pass can number
    // them.
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return std::make_tuple(position(a), a) < std::make_tuple(position(b), b); });
    std::vector<int> group(nv, 0);
    int g = -1;
    for (int k = 0; k < nv; ++k)
    {
        // The comparison is exact, so only identical coordinates share a group: sorted positions
        // A, A, B get 0, 0, 1. The first vertex raises g from -1 to 0.
        if (k == 0 || position(order[k]) != position(order[k - 1]))
            ++g;
        group[order[k]] = g;
    }
    *count = g + 1;
    return group;
}

}

// Works on position groups rather than vertices: gathers a normal for each group, lights it once,
// relaxes the values, then copies them out to the face corners.
std::vector<V3> BakeVertexLight(const CLightField& light, const STerrainMesh& mesh,
                                const std::vector<SFaceTexels>& faces)
{
    const int nf = static_cast<int>(mesh.faces.size());
    int groups = 0;
    const std::vector<int> group = PositionGroups(mesh, &groups);
    auto corner = [&](int f, int k) { return group[mesh.faces[f].v[k]]; };

    // Normals: the faces' normals around each vertex, weighted by their
    // angle there.
    std::vector<V3> normal(groups), pos(groups);
    for (int f = 0; f < nf; ++f)
    {
        const V3* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &mesh.vertices[mesh.faces[f].v[k]].pos;
        const V3 n = Normalize(Cross(*p[1] - *p[0], *p[2] - *p[0]));
        for (int k = 0; k < 3; ++k)
        {
            const V3 a = Normalize(*p[(k + 1) % 3] - *p[k]), b = Normalize(*p[(k + 2) % 3] - *p[k]);
            // Weighting by angle keeps the result independent of how a flat area is cut: a square
            // corner counts 90 degrees whole or as two halves of 45. The clamp is needed because
            // rounding can push the dot product just past 1, where acos gives NaN.
            normal[corner(f, k)] += n * std::acos(Clamp(Dot(a, b), -1.0, 1.0));
            pos[corner(f, k)] = *p[k];
        }
    }
    std::vector<V3> value(groups);
    ParallelFor(groups, [&](int g) { value[g] = light.PageColour(pos[g], Normalize(normal[g])) * 255.0; });

    // Relaxation: a face whose plane of light would leave 0..255 at a texel
    // it reads pulls its corners towards their mean, just enough; each
    // vertex follows the face that pulls it furthest.
    std::vector<V3> target(static_cast<size_t>(nf) * 3);
    std::vector<uint8_t> pulled(nf);
    for (int round = 0; round < 16; ++round)
    {
        // Each face writes only its own entries and reads value, which stays fixed during the
        // round, so the faces can run in parallel. The flags are bytes because the packed bits of
        // a vector<bool> would share storage between threads.
        ParallelFor(nf, [&](int f) {
            SFaceTexels ft = faces[f];
            for (int k = 0; k < 3; ++k)
                ft.light[k] = value[corner(f, k)];
            const V3 scale = LightScaleThatFits(ft, 0.5, 254.5);
            V3 mean = (ft.light[0] + ft.light[1] + ft.light[2]) * (1.0 / 3);
            pulled[f] = scale.x < 1 || scale.y < 1 || scale.z < 1;
            for (int k = 0; k < 3; ++k)
            {
                V3 t = ft.light[k];
                for (int c = 0; c < 3; ++c)
                {
                    // Shrinks the corner's distance from the mean, channel by channel: mean 200,
                    // corner 260 and scale 0.8 give 248. The mean itself stays put.
                    t[c] = mean[c] + (t[c] - mean[c]) * scale[c];
                }
                target[static_cast<size_t>(f) * 3 + k] = t;
            }
        });
        bool any = false;
        std::vector<V3> next = value;
        for (int f = 0; f < nf; ++f)
        {
            if (!pulled[f])
                continue;
            any = true;
            for (int k = 0; k < 3; ++k)
            {
                const int g = corner(f, k);
                const V3& t = target[static_cast<size_t>(f) * 3 + k];
                for (int c = 0; c < 3; ++c)
                {
                    double& n = next[g][c];
                    const double want = t[c], was = value[g][c];
                    // Both distances are measured from the round's starting value: from 200,
                    // wishes of 190 and 215 leave 215. On a tie the earlier face wins.
                    if (std::fabs(want - was) > std::fabs(n - was))
                        n = want;
                }
            }
        }
        value.swap(next);
        // Moving a shared corner changes the neighbouring faces too, so they are tested again
        // until a round pulls none, or 16 rounds have run.
        if (!any)
            break;
    }

    std::vector<V3> out(static_cast<size_t>(nf) * 3);
    for (int f = 0; f < nf; ++f)
        for (int k = 0; k < 3; ++k)
            out[static_cast<size_t>(f) * 3 + k] = value[corner(f, k)];
    return out;
}
}
