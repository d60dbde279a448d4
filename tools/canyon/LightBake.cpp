// Light baking: a diagonal sweep finds the sun's shadow horizon (the sun
// lies exactly along the grid's diagonal), horizon scans give the sky
// term, each face's corners are lit with a normal shared across smooth
// surfaces, and each face's rectangle is fitted to its corners.
#include "tools/canyon/LightBake.h"

#include "tools/common/Parallel.h"
#include "tools/canyon/VertexLight.h"

#include <algorithm>
#include <cmath>

namespace gen
{
V3 SunDirection() { return Normalize(V3(-0.5, -0.5, 0.5)); }

V3 CLightField::PageColour(const V3& p, const V3& n) const
{
    return Mul(Light(p, n), GroundTint(*m_pCanyon, p));
}

namespace
{
// Projection axes of a face: its dominant plane, ties to the later choice.
void DominantAxes(const float n[3], int* p, int* q)
{
    float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    if (ax > ay && ax > az)
    {
        *p = 1;
        *q = 2;
    }
    else if (ay > ax && ay > az)
    {
        *p = 0;
        *q = 2;
    }
    else
    {
        *p = 0;
        *q = 1;
    }
}

void FaceAxes(const float a[3], const float b[3], const float c[3], int* p, int* q)
{
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    DominantAxes(n, p, q);
}

// A face's corners as the renderer reads them: floats.
void FloatCorners(const STerrainMesh& mesh, int face, float c[3][3])
{
    for (int k = 0; k < 3; ++k)
    {
        const V3& p = mesh.vertices[mesh.faces[face].v[k]].pos;
        c[k][0] = static_cast<float>(p.x);
        c[k][1] = static_cast<float>(p.y);
        c[k][2] = static_cast<float>(p.z);
    }
}
}

void ShadowRectSize(const float a[3], const float b[3], const float c[3], int* width, int* height)
{
    int p, q;
    FaceAxes(a, b, c, &p, &q);
    float minP = std::min({a[p], b[p], c[p]}), maxP = std::max({a[p], b[p], c[p]});
    float minQ = std::min({a[q], b[q], c[q]}), maxQ = std::max({a[q], b[q], c[q]});
    // The corner farthest from the minimum sits at 1.5 + extent texels;
    // linear filtering reads one texel beyond it.
    *width = static_cast<int>(std::floor((maxP - minP) / ShadowTexelUnits)) + 3;
    *height = static_cast<int>(std::floor((maxQ - minQ) / ShadowTexelUnits)) + 3;
}

void CLightField::Build(const CCanyon& canyon)
{
    m_pCanyon = &canyon;
    const int n = canyon.GridSize();
    const double cell = canyon.Cell();
    // Along the diagonal towards the sun the ray climbs one cell per cell.
    m_Horizon.assign(static_cast<size_t>(n) * n, -1e9f);
    for (int j = 1; j < n; ++j)
        for (int i = 1; i < n; ++i)
        {
            size_t prev = static_cast<size_t>(j - 1) * n + (i - 1);
            double h = std::max(canyon.H(i - 1, j - 1), static_cast<double>(m_Horizon[prev]));
            m_Horizon[static_cast<size_t>(j) * n + i] = static_cast<float>(h - cell);
        }

    // Sky visibility: cosine-weighted share of sky above the horizon in 16 directions.
    m_nSkyStep = n > 600 ? 2 : 1;
    m_nSkyGrid = (n - 1) / m_nSkyStep + 1;
    m_Sky.assign(static_cast<size_t>(m_nSkyGrid) * m_nSkyGrid, 1.0f);
    const int dirs = 16;
    ParallelFor(m_nSkyGrid, [&](int sj) {
        for (int si = 0; si < m_nSkyGrid; ++si)
        {
            double x = canyon.GridX(si * m_nSkyStep), y = canyon.GridX(sj * m_nSkyStep);
            double h0 = canyon.H(si * m_nSkyStep, sj * m_nSkyStep) + 4.0;
            double vis = 0;
            for (int d = 0; d < dirs; ++d)
            {
                double a = 2 * Pi * (d + 0.5) / dirs;
                double dx = std::cos(a), dy = std::sin(a);
                double maxTan = 0;
                for (double r = cell * 1.5; r < 4000.0; r *= 1.3)
                    maxTan = std::max(maxTan, (canyon.HeightAt(x + dx * r, y + dy * r) - h0) / r);
                vis += 1.0 / (1.0 + maxTan * maxTan);
            }
            m_Sky[static_cast<size_t>(sj) * m_nSkyGrid + si] = static_cast<float>(vis / dirs);
        }
    });
}

double CLightField::Sun(double x, double y, double z) const
{
    const CCanyon& c = *m_pCanyon;
    int n = c.GridSize();
    double h = Bilinear(LocateOnGrid(x, y, CCanyon::Extent, c.Cell(), n),
                        [&](int i, int j) { return static_cast<double>(m_Horizon[static_cast<size_t>(j) * n + i]); });
    // A soft edge, wide enough for the light pages to draw (150 units a
    // texel): on flat ground it spans about two texels.
    return SmoothStep(-170.0, 40.0, z - h + c.Cell());
}

double CLightField::Sky(double x, double y) const
{
    return Bilinear(LocateOnGrid(x, y, CCanyon::Extent, m_pCanyon->Cell() * m_nSkyStep, m_nSkyGrid),
                    [&](int i, int j) { return static_cast<double>(m_Sky[static_cast<size_t>(j) * m_nSkyGrid + i]); });
}

V3 CLightField::Light(const V3& p, const V3& n) const
{
    const V3 sunColour(1.00, 0.89, 0.72);
    const V3 skyColour(0.48, 0.53, 0.62);
    const V3 bounceColour(0.46, 0.31, 0.20);
    double sky = Sky(p.x, p.y);
    double ndl = std::max(0.0, Dot(n, SunDirection()));
    double sun = ndl > 0 ? ndl * Sun(p.x, p.y, p.z) : 0.0;
    V3 l = sunColour * (0.92 * sun) + skyColour * (sky * (0.55 + 0.45 * n.z));
    // Light thrown back by sunlit rock fills the deep parts and the walls.
    l += bounceColour * ((1.0 - sky) * 0.7 + 0.35 * (1.0 - std::fabs(n.z)) * (1.0 - 0.5 * sun));
    // A soft shoulder on the brightest channel, the same factor on all
    // three: full sun keeps its warm hue instead of clipping towards white,
    // and the pages keep a little headroom.
    const double m = std::max({l.x, l.y, l.z});
    const double knee = 0.75, room = 0.97 - knee;
    if (m > knee)
        l = l * ((knee + room * (1.0 - std::exp(-(m - knee) / room))) / m);
    return V3(Saturate(l.x), Saturate(l.y), Saturate(l.z));
}

SLightPages BakeLightPages(const CLightField& light, const STerrainMesh& mesh)
{
    SLightPages out;
    const int nf = static_cast<int>(mesh.faces.size());
    out.faces.resize(nf);

    // Rectangle sizes, from the corner positions as floats.
    std::vector<int> order(nf);
    for (int f = 0; f < nf; ++f)
    {
        float c[3][3];
        FloatCorners(mesh, f, c);
        ShadowRectSize(c[0], c[1], c[2], &out.faces[f].width, &out.faces[f].height);
        order[f] = f;
    }
    // Shelf packing, tallest first.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const SShadowPlacement& pa = out.faces[a];
        const SShadowPlacement& pb = out.faces[b];
        if (pa.height != pb.height)
            return pa.height > pb.height;
        if (pa.width != pb.width)
            return pa.width > pb.width;
        return a < b;
    });
    int page = 0, x = 0, y = 0, shelf = 0;
    for (int f : order)
    {
        SShadowPlacement& pl = out.faces[f];
        if (x + pl.width > ShadowPageSize)
        {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + pl.height > ShadowPageSize)
        {
            ++page;
            x = 0;
            y = 0;
            shelf = 0;
        }
        pl.page = page;
        pl.tileX = x;
        pl.tileY = y;
        x += pl.width;
        shelf = std::max(shelf, pl.height);
    }
    out.pages.assign(page + 1, std::vector<uint8_t>(static_cast<size_t>(ShadowPageSize) * ShadowPageSize * 3, 128));

    // Where each face reads its page, the light of its corners, then each
    // rectangle fitted to its corners.
    std::vector<SFaceTexels> texels(nf);
    ParallelFor(nf, [&](int f) {
        float c[3][3];
        FloatCorners(mesh, f, c);
        int pa, qa;
        FaceAxes(c[0], c[1], c[2], &pa, &qa);
        const SShadowPlacement& pl = out.faces[f];
        const float minP = std::min({c[0][pa], c[1][pa], c[2][pa]}), minQ = std::min({c[0][qa], c[1][qa], c[2][qa]});
        SFaceTexels& ft = texels[f];
        for (int k = 0; k < 3; ++k)
        {
            // The renderer's coordinates: float offsets, double sums, float result.
            const float dp = (c[k][pa] - minP) / ShadowTexelUnits, dq = (c[k][qa] - minQ) / ShadowTexelUnits;
            ft.u[k] = static_cast<float>((pl.tileX + 1.5 + dp) * (1.0 / ShadowPageSize)) * static_cast<double>(ShadowPageSize);
            ft.v[k] = static_cast<float>((pl.tileY + 1.5 + dq) * (1.0 / ShadowPageSize)) * static_cast<double>(ShadowPageSize);
        }
        ft.x0 = pl.tileX;
        ft.y0 = pl.tileY;
        ft.width = pl.width;
        ft.height = pl.height;
    });
    const std::vector<V3> corners = BakeVertexLight(light, mesh, texels);
    ParallelFor(nf, [&](int f) {
        const SMeshFace& face = mesh.faces[f];
        const V3 p[3] = {mesh.vertices[face.v[0]].pos, mesh.vertices[face.v[1]].pos, mesh.vertices[face.v[2]].pos};
        const V3 n = Normalize(Cross(p[1] - p[0], p[2] - p[0]));
        SFaceTexels& ft = texels[f];
        for (int k = 0; k < 3; ++k)
            ft.light[k] = corners[static_cast<size_t>(f) * 3 + k];
        // Inside large faces: the light of the face's own plane.
        auto inside = [&](const double w[3]) { return light.PageColour(p[0] * w[0] + p[1] * w[1] + p[2] * w[2], n) * 255.0; };
        FitFaceTexels(ft, inside, out.pages[out.faces[f].page].data(), ShadowPageSize);
    });
    return out;
}
}
