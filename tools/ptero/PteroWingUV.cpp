// The membranes' u/v. Both sides of the wing get the same planar outline,
// one scale for both axes so that nothing stretches, in the left half of
// the texture: the top's copy from the upper left corner, the underside's
// turned half a turn from the lower right, so that the broad root of one
// lies beside the narrow tip of the other. The outline is turned by the
// angle, and drawn at the scale, that fill the area best while the copies
// stay a few texels apart.
#include "tools/ptero/PteroModel.h"

#include <cmath>

namespace gen
{
namespace
{
// The wing's area of the texture in image coordinates (rows from the top).
const double AreaX0 = 0.004, AreaY0 = 0.004, AreaX1 = 0.527, AreaY1 = 0.996;
const double AreaW = AreaX1 - AreaX0, AreaH = AreaY1 - AreaY0;
// Between the copies, in the full-size skin: room for the painter's
// dilation and the first mip levels.
const double Gap = 12.0 / 1024;
// Bands of the area's height in which the copies' reach is compared.
const int Bands = 512;

bool IsWing(const SPteroVertex& v) { return v.part == PartMembrane || v.part == PartForeMembrane; }

// The outline turned by `angle`: X = x cos - y sin runs forward, Y = x sin
// + y cos outward; the top's copy has u = (front - X) * scale and the row
// (Y - inner) * scale from the area's upper left corner.
struct SPlacement
{
    double angle = 0, scale = 0, front = 0, inner = 0;

    void At(const V3& p, double* u, double* row) const
    {
        const double c = std::cos(angle), s = std::sin(angle);
        *u = (front - (p.x * c - p.y * s)) * scale;
        *row = (p.x * s + p.y * c - inner) * scale;
    }
};

// Whether the top's copy lies inside the area and the underside's copy,
// the same turned half a turn about the area's centre, stays Gap away.
bool Fits(const SPteroModel& m, const SPlacement& p)
{
    std::vector<double> reach(Bands, -1);  // the top copy's largest u per band
    for (const SPteroFace& f : m.faces)
    {
        const SPteroVertex* v[3] = {&m.vertices[f.v[0]], &m.vertices[f.v[1]], &m.vertices[f.v[2]]};
        if (!IsWing(*v[0]) || v[0]->under)
            continue;
        double u[3], row[3];
        for (int k = 0; k < 3; ++k)
            p.At(v[k]->pos, &u[k], &row[k]);
        const double u1 = std::max({u[0], u[1], u[2]});
        const double r0 = std::min({row[0], row[1], row[2]}), r1 = std::max({row[0], row[1], row[2]});
        if (u1 > AreaW || r1 > AreaH)
            return false;
        // A little wider than the face's rows, so that the copies keep the gap up and down too.
        const int b0 = std::max(0, static_cast<int>(std::floor((r0 - Gap) / AreaH * Bands)));
        const int b1 = std::min(Bands - 1, static_cast<int>(std::floor((r1 + Gap) / AreaH * Bands)));
        for (int b = b0; b <= b1; ++b)
            reach[b] = std::max(reach[b], u1);
    }
    // In band b the underside's copy begins at AreaW minus the top copy's
    // reach in the band opposite.
    for (int b = 0; b < Bands; ++b)
        if (reach[b] >= 0 && reach[Bands - 1 - b] >= 0 && reach[b] + Gap > AreaW - reach[Bands - 1 - b])
            return false;
    return true;
}

// The outline's front and inner edges when turned by angle, and the
// largest scale at which it fits the area on its own.
SPlacement Bounds(const SPteroModel& m, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const SPteroVertex& v : m.vertices)
        if (IsWing(v))
        {
            const double x = v.pos.x * c - v.pos.y * s, y = v.pos.x * s + v.pos.y * c;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    SPlacement p;
    p.angle = angle;
    p.front = x1;
    p.inner = y0;
    p.scale = std::min(AreaW / (x1 - x0), AreaH / (y1 - y0));
    return p;
}
}

void FlattenWingUV(SPteroModel& m)
{
    SPlacement best;
    for (int deg = -45; deg <= 45; ++deg)
    {
        SPlacement p = Bounds(m, deg * Pi / 180);
        for (; p.scale > best.scale; p.scale *= 0.99)
            if (Fits(m, p))
            {
                best = p;
                break;
            }
    }
    for (SPteroVertex& v : m.vertices)
        if (IsWing(v))
        {
            double u, row;
            best.At(v.pos, &u, &row);
            v.u = v.under ? AreaX1 - u : AreaX0 + u;
            v.v = 1 - (v.under ? AreaY1 - row : AreaY0 + row);
        }
}
}
