// The pterosaur's skin. The mesh's faces are drawn into the texture's own
// u/v space first, so that every texel knows the body part, the bind-pose
// point and normal it shows and the part's own coordinates; the colours are
// then painted from those (a darker back and lighter belly by the normal,
// fibres and vessels on the membranes, the crest's rim, the eye and the jaw
// line by distance on the body). Patterns therefore keep their size on the
// surface wherever the layout packs texels more densely. Empty texels take
// their neighbours' colours so that mipmaps do not bleed the background in.
#include "tools/ptero/PteroModel.h"

#include "tools/common/Noise.h"
#include "tools/common/Parallel.h"

#include <cmath>

namespace gen
{
namespace
{
struct STexel
{
    int part = -1;
    V3 pos, normal;
    double p0 = 0, p1 = 0;
    bool under = false;
};

class CSurfaceMap
{
public:
    CSurfaceMap(int size) : m_nSize(size), m_Texels(static_cast<size_t>(size) * size) {}
    int Size() const { return m_nSize; }
    const STexel& At(int x, int y) const { return m_Texels[static_cast<size_t>(y) * m_nSize + x]; }
    bool Has(int x, int y, int part) const
    {
        return x >= 0 && y >= 0 && x < m_nSize && y < m_nSize && At(x, y).part == part;
    }

    void Draw(const SPteroModel& m)
    {
        for (const SPteroFace& f : m.faces)
            if (f.paint)
                _Triangle(m.vertices[f.v[0]], m.vertices[f.v[1]], m.vertices[f.v[2]]);
    }

    // Change of a value per texel around (x, y), from the neighbours of the same part.
    template <typename F>
    double Gradient(int x, int y, F value) const
    {
        const int part = At(x, y).part;
        double g2 = 0;
        for (int axis = 0; axis < 2; ++axis)
        {
            int dx = axis == 0, dy = axis == 1;
            bool a = Has(x + dx, y + dy, part), b = Has(x - dx, y - dy, part);
            double d = 0;
            if (a && b)
                d = (value(At(x + dx, y + dy)) - value(At(x - dx, y - dy))) / 2;
            else if (a)
                d = value(At(x + dx, y + dy)) - value(At(x, y));
            else if (b)
                d = value(At(x, y)) - value(At(x - dx, y - dy));
            g2 += d * d;
        }
        return std::sqrt(g2);
    }

private:
    void _Triangle(const SPteroVertex& a, const SPteroVertex& b, const SPteroVertex& c)
    {
        const double s = m_nSize;
        double ax = a.u * s, ay = (1 - a.v) * s, bx = b.u * s, by = (1 - b.v) * s, cx = c.u * s, cy = (1 - c.v) * s;
        double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (std::fabs(area) < 1e-12)
            return;
        int x0 = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, cx}))));
        int x1 = std::min(m_nSize - 1, static_cast<int>(std::ceil(std::max({ax, bx, cx}))));
        int y0 = std::max(0, static_cast<int>(std::floor(std::min({ay, by, cy}))));
        int y1 = std::min(m_nSize - 1, static_cast<int>(std::ceil(std::max({ay, by, cy}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                double px = x + 0.5, py = y + 0.5;
                double wa = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
                double wb = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
                double wc = 1 - wa - wb;
                if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9)
                    continue;
                STexel& t = m_Texels[static_cast<size_t>(y) * m_nSize + x];
                t.part = a.part;
                t.under = a.under;
                t.pos = a.pos * wa + b.pos * wb + c.pos * wc;
                t.normal = Normalize(a.normal * wa + b.normal * wb + c.normal * wc);
                t.p0 = a.p0 * wa + b.p0 * wb + c.p0 * wc;
                t.p1 = a.p1 * wa + b.p1 * wb + c.p1 * wc;
            }
    }

    int m_nSize;
    std::vector<STexel> m_Texels;
};

V3 Rgb(double r, double g, double b) { return V3(r, g, b); }

double DistanceToPolyline(const V3& p, const std::vector<V3>& line)
{
    double best = 1e9;
    for (size_t i = 1; i < line.size(); ++i)
    {
        V3 ab = line[i] - line[i - 1];
        double t = Saturate(Dot(p - line[i - 1], ab) / Dot(ab, ab));
        best = std::min(best, Length(p - (line[i - 1] + ab * t)));
    }
    return best;
}

class CPainter
{
public:
    CPainter(const SPteroModel& m, const CSurfaceMap& map, uint32_t seed) : m_M(m), m_Map(map), m_nSeed(seed)
    {
        CRandom r(seed * 9176u + 11u);
        m_dCrestHue = r.Range(-0.06, 0.06);
        m_dBackTone = r.Range(0.92, 1.08);
    }

    V3 Colour(int x, int y) const
    {
        const STexel& t = m_Map.At(x, y);
        V3 p = t.pos;
        p.y = std::fabs(p.y);
        const double texel = std::max(1e-4, m_Map.Gradient(x, y, [](const STexel& s) { return s.pos.x; }) +
                                                m_Map.Gradient(x, y, [](const STexel& s) { return s.pos.z; }));
        switch (t.part)
        {
        case PartBody: return _Body(t, p, texel);
        case PartCrest: return _Crest(t);
        case PartArm: return _Limb(t, p, Rgb(0.66, 0.57, 0.46), t.p0 > 0.5 ? (t.p0 - 0.5) * 0.6 : 0);
        case PartLeg: return _Limb(t, p, Rgb(0.7, 0.62, 0.5), t.p0 > 0.78 ? 0.45 : 0);
        case PartClaw: return Mix3(Rgb(0.17, 0.14, 0.12), Rgb(0.45, 0.4, 0.34), t.p0 * 0.6);
        case PartMembrane: return _Membrane(x, y, t, p, s_Main);
        case PartForeMembrane: return _Membrane(x, y, t, p, s_Fore);
        }
        return Rgb(0.5, 0.5, 0.5);
    }

private:
    static V3 Mix3(const V3& a, const V3& b, double t) { return a + (b - a) * t; }

    double _Mottle(const V3& p, double scale) const
    {
        return Fbm2(p.x * scale, (p.z + p.y * 0.6) * scale, m_nSeed + 101u, 4);
    }

    // Dark above, light below, by the way the surface faces.
    V3 _BackAndBelly(const V3& n, const V3& back, const V3& belly, double low, double high) const
    {
        return Mix3(belly, back * m_dBackTone, SmoothStep(low, high, n.z));
    }

    V3 _Body(const STexel& t, const V3& p, double texel) const
    {
        const V3 back = Rgb(0.34, 0.29, 0.25), belly = Rgb(0.87, 0.81, 0.67);
        V3 c = _BackAndBelly(t.normal, back, belly, -0.5, 0.35);
        double mottle = _Mottle(p, 1.7);
        c = c * (1 + 0.14 * mottle);
        // Darker blotches on the back.
        if (t.normal.z > -0.1)
            c = c * (1 - 0.22 * SmoothStep(0.25, 0.45, mottle) * SmoothStep(-0.1, 0.3, t.normal.z));
        // The beak turns to horn, darker at the tip.
        const double beakStart = m_M.mouthLine.front().x + 0.4, tipX = m_M.mouthLine.back().x;
        double horn = SmoothStep(beakStart, beakStart + 1.0, p.x);
        V3 hornColour = _BackAndBelly(t.normal, Rgb(0.55, 0.48, 0.38), Rgb(0.82, 0.76, 0.62), -0.6, 0.5);
        hornColour = Mix3(hornColour, Rgb(0.3, 0.26, 0.22), SmoothStep(tipX - 1.6, tipX - 0.2, p.x));
        c = Mix3(c, hornColour * (1 + 0.05 * mottle), horn);
        // Jaw line, thinning out toward the tip.
        if (p.x > m_M.mouthLine.front().x - 0.3)
        {
            double width = 0.035 * SmoothStep(tipX, tipX - 3.0, p.x);
            double d = std::max(0.0, DistanceToPolyline(p, m_M.mouthLine) - width) / texel;
            double fade = SmoothStep(m_M.mouthLine.front().x - 0.3, m_M.mouthLine.front().x + 0.3, p.x);
            c = Mix3(c, Rgb(0.14, 0.1, 0.08), (1 - SmoothStep(0.0, 1.0, d)) * fade);
        }
        // Eye: dark with a golden ring and a small highlight.
        double e = Length(p - m_M.eye);
        if (e < m_M.eyeRadius * 1.6)
        {
            double r = m_M.eyeRadius;
            c = Mix3(c, Rgb(0.62, 0.45, 0.16), 1 - SmoothStep(r * 1.25, r * 1.25 + texel, e));
            c = Mix3(c, Rgb(0.04, 0.03, 0.03), 1 - SmoothStep(r, r + texel, e));
            double h = Length(p - (m_M.eye + V3(0.05, 0, 0.07)));
            c = Mix3(c, Rgb(0.85, 0.85, 0.8), 1 - SmoothStep(r * 0.22, r * 0.22 + texel, h));
        }
        return c;
    }

    V3 _Crest(const STexel& t) const
    {
        const double a = t.p0, h = t.p1;
        V3 base = Mix3(Rgb(0.68, 0.2 + m_dCrestHue, 0.08), Rgb(0.92, 0.5 + m_dCrestHue, 0.14), Saturate(h * 0.6 + a * 0.4));
        base = base * (0.92 + 0.08 * Noise2(a * 4, h * 16, m_nSeed + 7u));
        // Streaks along the blade.
        base = base * (1 - 0.12 * SmoothStep(0.55, 0.8, std::fabs(Noise2(a * 20, h * 2.5, m_nSeed + 8u))));
        double rim = std::max(SmoothStep(0.8, 0.95, h), SmoothStep(0.9, 0.99, a));
        rim = std::max(rim, SmoothStep(0.2, 0.08, h) * SmoothStep(0.25, 0.4, a));
        return Mix3(base, Rgb(0.28, 0.08, 0.05), rim * 0.85);
    }

    V3 _Limb(const STexel& t, const V3& p, const V3& under, double dark) const
    {
        V3 c = _BackAndBelly(t.normal, Rgb(0.33, 0.28, 0.24), under, -0.55, 0.3);
        c = c * (1 + 0.12 * _Mottle(p, 2.5));
        return Mix3(c, Rgb(0.22, 0.19, 0.17), dark);
    }

    // The pattern of one membrane in its own coordinates: s across the span
    // (0 at the body), c along the chord (0 at the arm, 1 at the free edge).
    struct SMembraneLayout
    {
        double fibres;  // fibres across the span
        double sweep;   // how far out along the span a fibre reaches the free edge
        double veins;   // vessels across the span
        uint32_t salt;
    };
    static constexpr SMembraneLayout s_Main = {75, 0.22, 11, 0}, s_Fore = {34, -0.12, 4, 1000};

    // The fibres' coordinate: its level lines leave the arm along the bone
    // and bend out toward the free edge.
    static double _Fibre(const SMembraneLayout& l, double s, double c)
    {
        return s - l.sweep * std::pow(std::max(c, 0.0), 0.6);
    }

    // How much of a fibre covers a point: fine lines of uneven strength and
    // spacing that fade in and out along their length.
    double _Fibres(const SMembraneLayout& l, const STexel& t, double perUnit, double unit) const
    {
        const double s = t.p0, c = t.p1;
        const uint32_t seed = m_nSeed + 53u + l.salt;
        const double f = _Fibre(l, s, c) * l.fibres + 0.35 * Noise2(s * 9, c * 3, seed);
        const double id = std::floor(f + 0.5);
        const uint32_t h = Hash32(static_cast<uint32_t>(static_cast<int>(id) + 4096), 7u, 0u, seed);
        const double strength = 0.3 + 0.7 * (h & 0xFFFF) / 65535.0;
        const double halfWidth = 0.02 + 0.025 * ((h >> 16) & 0xFF) / 255.0;
        const double d = std::fabs(f - id) / std::max(1e-6, l.fibres * perUnit);
        const double along = SmoothStep(-0.35, 0.35, Noise2(id * 1.37, c * 5, seed + 1u));
        return strength * along * (1 - SmoothStep(halfWidth, halfWidth + unit, d));
    }

    // How much of a vessel covers a point: vessels run out from the arm,
    // wander, thin out and end at different depths; each forks once.
    double _Veins(const SMembraneLayout& l, const STexel& t, double perUnit, double unit) const
    {
        const double s = t.p0, c = t.p1;
        const uint32_t seed = m_nSeed + 41u + l.salt;
        const double psi = (s - 0.05 * c) * l.veins + 0.35 * Noise2(s * 3, c * 1.6, seed);
        const double scale = std::max(1e-6, l.veins * perUnit);
        double cover = 0;
        for (int k = -1; k <= 1; ++k)
        {
            const double id = std::floor(psi + 0.5) + k;
            CRandom r(Hash32(static_cast<uint32_t>(static_cast<int>(id) + 4096), 3u, 0u, seed));
            const double end = r.Range(0.45, 0.9), strength = r.Range(0.5, 1.0), width = r.Range(0.025, 0.045);
            const double fork = r.Range(0.15, 0.4), forkEnd = r.Range(0.55, 0.85), side = r.Unit() < 0.5 ? -0.5 : 0.5;
            const double taper = 1 - 0.6 * Saturate(c / end);
            const double main = (1 - SmoothStep(end - 0.15, end, c)) * strength *
                                (1 - SmoothStep(width * taper, width * taper + unit, std::fabs(psi - id) / scale));
            const double offset = side * SmoothStep(fork, fork + 0.45, c);
            const double branch = SmoothStep(fork, fork + 0.05, c) * (1 - SmoothStep(forkEnd - 0.15, forkEnd, c)) *
                                  strength * 0.8 *
                                  (1 - SmoothStep(width * 0.6, width * 0.6 + unit, std::fabs(psi - id - offset) / scale));
            cover = std::max(cover, std::max(main, branch));
        }
        return cover;
    }

    // Skin stretched between the bones: thicker and darker by the arm, fine
    // fibres that follow the bones, a few vessels, a thin lighter band and a
    // dark rim at the free edge. The underside is painted as seen against
    // the light: brighter and warmer where the skin is thin, so that the
    // vessels and fibres stand out darker.
    V3 _Membrane(int x, int y, const STexel& t, const V3& p, const SMembraneLayout& l) const
    {
        const double c = t.p1;
        const double unit = std::max(1e-6, std::hypot(m_Map.Gradient(x, y, [](const STexel& e) { return e.pos.x; }),
                                                      m_Map.Gradient(x, y, [](const STexel& e) { return e.pos.y; })) /
                                               std::sqrt(2.0));
        const double chordPerUnit = std::max(1e-6, m_Map.Gradient(x, y, [](const STexel& e) { return e.p1; }) / unit);
        const double fibrePerUnit =
            m_Map.Gradient(x, y, [&l](const STexel& e) { return _Fibre(l, e.p0, e.p1); }) / unit;
        const double veinPerUnit = m_Map.Gradient(x, y, [](const STexel& e) { return e.p0; }) / unit;
        const double fromArm = c / chordPerUnit, fromEdge = (1 - c) / chordPerUnit;

        const bool lit = t.under;
        const V3 thin = lit ? Rgb(1.0, 0.67, 0.4) : Rgb(0.6, 0.41, 0.27);
        const V3 thick = lit ? Rgb(0.6, 0.38, 0.25) : Rgb(0.42, 0.28, 0.19);
        V3 col = Mix3(thick, thin, SmoothStep(0.05, 0.9, fromArm));
        col = col * (1 + 0.09 * Fbm2(p.x * 0.9, p.y * 0.9, m_nSeed + 31u, 3));
        col = col * (1 - (lit ? 0.26 : 0.18) * _Fibres(l, t, fibrePerUnit, unit));
        col = Mix3(col, lit ? Rgb(0.45, 0.17, 0.1) : Rgb(0.32, 0.2, 0.13),
                   (lit ? 0.7 : 0.45) * _Veins(l, t, veinPerUnit, unit));
        // Thinner, lighter skin just inside the free edge, then a dark rim.
        col = Mix3(col, lit ? Rgb(1.0, 0.78, 0.52) : Rgb(0.72, 0.55, 0.38), 0.5 * SmoothStep(0.9, 0.3, fromEdge));
        col = Mix3(col, lit ? Rgb(0.3, 0.16, 0.1) : Rgb(0.22, 0.14, 0.1),
                   0.6 * SmoothStep(0.3, 0.1, fromEdge) + 0.4 * (1 - SmoothStep(0.08, 0.08 + 1.5 * unit, fromEdge)));
        return col;
    }

    const SPteroModel& m_M;
    const CSurfaceMap& m_Map;
    uint32_t m_nSeed;
    double m_dCrestHue, m_dBackTone;
};

// Grows the painted area into the empty texels around it.
void Dilate(SImage& img, std::vector<uint8_t>& filled, int passes)
{
    const int w = img.width, h = img.height;
    for (int pass = 0; pass < passes; ++pass)
    {
        std::vector<uint8_t> next = filled;
        SImage out = img;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (filled[static_cast<size_t>(y) * w + x])
                    continue;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !filled[static_cast<size_t>(ny) * w + nx])
                            continue;
                        const uint8_t* q = img.At(nx, ny);
                        for (int k = 0; k < 3; ++k)
                            sum[k] += q[k];
                        ++n;
                    }
                if (n == 0)
                    continue;
                uint8_t* o = out.At(x, y);
                for (int k = 0; k < 3; ++k)
                    o[k] = static_cast<uint8_t>((sum[k] + n / 2) / n);
                next[static_cast<size_t>(y) * w + x] = 1;
            }
        img = std::move(out);
        filled = std::move(next);
    }
}
}

SImage PaintPteroSkin(const SPteroModel& model, uint32_t seed, int div)
{
    const int size = 1024 / div;
    CSurfaceMap map(size);
    map.Draw(model);
    CPainter painter(model, map, seed);
    SImage img(size, size, 3);
    std::vector<uint8_t> filled(static_cast<size_t>(size) * size, 0);
    ParallelFor(size, [&](int y) {
        for (int x = 0; x < size; ++x)
        {
            if (map.At(x, y).part < 0)
            {
                img.Set(x, y, 0.45, 0.35, 0.27);
                continue;
            }
            V3 c = painter.Colour(x, y);
            img.Set(x, y, c.x, c.y, c.z);
            filled[static_cast<size_t>(y) * size + x] = 1;
        }
    });
    Dilate(img, filled, std::max(2, 8 / div));
    return img;
}
}
