// Texture painting. Noise lattices wrap with the image, so every texture
// tiles without a seam.
#include "tools/textures/Textures.h"

#include "tools/common/Noise.h"
#include "tools/common/Parallel.h"
#include "tools/canyon/TerrainMesh.h"

#include <cmath>
#include <string>

namespace gen
{
namespace
{
// The tone the ground textures share, so that where one meets another on a
// face edge only the grain changes; the light pages carry each cover's colour.
const V3 GroundTone(0.80, 0.70, 0.58);

// Periodic fbm over the unit square: `cells` lattice cells per repeat.
double Tile(double u, double v, int cellsX, int cellsY, uint32_t seed, int octaves, double gain = 0.5)
{
    return Fbm2(u * cellsX, v * cellsY, seed, octaves, gain, cellsX, cellsY);
}

double PixelNoise(int x, int y, uint32_t seed)
{
    return (Hash32(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 7u, seed) & 0xFFFF) / 65535.0 * 2 - 1;
}

// Worley distances on a wrapped cell grid: nearest (f1), second (f2), and
// the id of the nearest cell.
void Worley(double u, double v, int cells, uint32_t seed, double* f1, double* f2, uint32_t* id)
{
    double x = u * cells, y = v * cells;
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    *f1 = 1e9;
    *f2 = 1e9;
    *id = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            int gx = cx + dx, gy = cy + dy;
            uint32_t wx = static_cast<uint32_t>(((gx % cells) + cells) % cells);
            uint32_t wy = static_cast<uint32_t>(((gy % cells) + cells) % cells);
            uint32_t h = Hash32(wx, wy, 3u, seed);
            double px = gx + 0.1 + 0.8 * ((h & 0xFFFF) / 65535.0);
            double py = gy + 0.1 + 0.8 * ((h >> 16) / 65535.0);
            double d = std::hypot(px - x, py - y);
            if (d < *f1)
            {
                *f2 = *f1;
                *f1 = d;
                *id = h;
            }
            else if (d < *f2)
                *f2 = d;
        }
}

V3 Hue(uint32_t h, const V3* palette, int n) { return palette[h % static_cast<uint32_t>(n)]; }

void Store(SImage& img, int x, int y, const V3& c, double a = 1.0) { img.Set(x, y, c.x, c.y, c.z, a); }

// Calls body(x, y, u, v) for every pixel, rows in parallel; (u, v) is the
// pixel's centre in the unit square.
template <typename F>
void ForEachPixel(SImage& img, F body)
{
    ParallelFor(img.height, [&](int y) {
        double v = (y + 0.5) / img.height;
        for (int x = 0; x < img.width; ++x)
            body(x, y, (x + 0.5) / img.width, v);
    });
}
}

V3 MaterialAlbedo(int material)
{
    auto ground = [](int cover) { return Mul(GroundTone, CoverTint(cover)); };
    switch (material)
    {
    case MatScree: return ground(CoverScree);
    case MatSand: return ground(CoverSand);
    case MatRiverBed: return ground(CoverRiverBed);
    case MatCaprock: return GroundTone;
    default: return V3(0.74, 0.50, 0.36);
    }
}

SImage PaintRock(const CCanyon& canyon, uint32_t seed, int div)
{
    const int w = 1024 / div, h = 2048 / div;
    SImage img(w, h, 3);
    static const V3 s_Layers[] = {
        V3(0.66, 0.33, 0.22), V3(0.76, 0.44, 0.28), V3(0.84, 0.57, 0.36), V3(0.88, 0.74, 0.56),
        V3(0.92, 0.84, 0.70), V3(0.82, 0.58, 0.47), V3(0.58, 0.38, 0.27), V3(0.66, 0.57, 0.54),
        V3(0.80, 0.50, 0.33), V3(0.72, 0.62, 0.50)};
    ParallelFor(h, [&](int y) {
        double v = (y + 0.5) / h;
        // Row y shows the height the mesh maps to it (see BuildTerrainMesh):
        // two periods of the strata, the first at the bottom.
        double z = CCanyon::StrataBase + WallRepeatHeight * (1.0 - v);
        double bottom, top;
        int layer = canyon.StratumAt(z, &bottom, &top);
        const uint32_t period = z - CCanyon::StrataBase < CCanyon::StrataPeriod ? 0u : 1u;
        double hard = canyon.StratumHardness(layer);
        V3 base = Hue(Hash32(static_cast<uint32_t>(layer), 1u + 7u * period, 2u, seed), s_Layers, 10);
        double inLayer = (z - bottom) / (top - bottom);  // 0 at the bottom, 1 at the top
        // The top rows are those that faces below the strata's base (down
        // to the floor) wrap to: they fade as well. Only the high country at
        // the world's rim reaches them from below.
        const double above = z > WallRepeatHeight - 40.0 ? z - WallRepeatHeight : z;
        const double foot = SmoothStep(260.0, 90.0, above);
        for (int x = 0; x < w; ++x)
        {
            double u = (x + 0.5) / w;
            double mottle = Tile(u, v, 16, 32, seed + 1, 5);
            double lam = std::sin((z + 6.0 * Tile(u, v, 8, 16, seed + 2, 3)) * (hard > 0.6 ? 0.35 : 1.1));
            double c = 1.0 + 0.09 * mottle + (0.05 - 0.03 * hard) * lam + 0.035 * PixelNoise(x, y, seed);
            // Desert varnish: dark streaks running down from the layer's top.
            double streak = Tile(u, v, 128, 8, seed + 3, 3);
            double varnish = SmoothStep(0.15, 0.55, streak) * SmoothStep(0.1, 1.0, inLayer) * (0.25 + 0.35 * hard);
            // Vertical joints in the hard, cliff-forming layers.
            double joint = std::fabs(Tile(u, v, 48, 12, seed + 4, 2) + 0.25 * Tile(u, v, 128, 64, seed + 5, 2));
            double crack = hard > 0.55 ? (1.0 - SmoothStep(0.0, 0.035, joint)) * 0.35 : 0.0;
            // Bedding planes: a dark seam at the foot of each layer.
            double seam = 1.0 - SmoothStep(0.0, 0.06, inLayer) * 1.0;
            double k = c * (1.0 - varnish) * (1.0 - crack) * (1.0 - 0.3 * seam);
            V3 col = base * k;
            col = Lerp(col, V3(0.35, 0.24, 0.18), varnish * 0.4);
            // The foot of the walls (the rows that the first 90 to 260 units above
            // the floor map to) fades into the tone of the ground below: the
            // light pages tint both alike, so rock and ground meet without a
            // change of colour.
            col = Lerp(col, GroundTone * (0.92 + 0.08 * c), foot);
            Store(img, x, y, col);
        }
    });
    return img;
}

namespace
{
// Scales each channel so that the image's mean is `mean`.
void MatchMean(SImage& img, const V3& mean)
{
    double sum[3] = {0, 0, 0};
    const size_t n = static_cast<size_t>(img.width) * img.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += img.pixels[i * img.channels + c];
    const double want[3] = {mean.x, mean.y, mean.z};
    for (int c = 0; c < 3; ++c)
    {
        const double k = want[c] * 255.0 * n / std::max(1.0, sum[c]);
        for (size_t i = 0; i < n; ++i)
        {
            uint8_t& v = img.pixels[i * img.channels + c];
            v = static_cast<uint8_t>(std::min(255L, std::lround(v * k)));
        }
    }
}

// Stones on a wrapped grid of `cells` per repeat, one candidate per cell,
// present with probability `presence`: irregular rounded polygons (the
// distance to the cell's point, stretched and turned per stone and warped by
// noise), lit from one side, with a dark contact line around them. Returns
// how much of a stone covers the point (0..1), its shade and its id.
struct SStone
{
    double cover = 0, shade = 1;
    uint32_t id = 0;
};

SStone Stones(double u, double v, int cells, double presence, double minR, double maxR, uint32_t seed)
{
    SStone out;
    const double x = u * cells, y = v * cells;
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    double best = 1e9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int gx = cx + dx, gy = cy + dy;
            const uint32_t wx = static_cast<uint32_t>(((gx % cells) + cells) % cells);
            const uint32_t wy = static_cast<uint32_t>(((gy % cells) + cells) % cells);
            const uint32_t h = Hash32(wx, wy, 5u, seed);
            if ((h & 0xFFFF) / 65535.0 >= presence)
                continue;
            const uint32_t h2 = Hash32(h, 1u, 2u, seed);
            const double px = gx + 0.25 + 0.5 * ((h2 & 0xFF) / 255.0);
            const double py = gy + 0.25 + 0.5 * ((h2 >> 8 & 0xFF) / 255.0);
            const double angle = Pi * ((h2 >> 16 & 0xFF) / 255.0);
            const double stretch = 1.0 + 0.6 * ((h2 >> 24) / 255.0);
            const double r = minR + (maxR - minR) * ((h >> 16 & 0xFF) / 255.0);
            const double ox = x - px, oy = y - py;
            // Stretch and wobble keep the outline within 2.7 radii (the
            // contact shadow reaches 1.35 of the outline).
            if (ox * ox + oy * oy > 7.3 * r * r)
                continue;
            const double ca = std::cos(angle), sa = std::sin(angle);
            const double lx = (ox * ca + oy * sa) * stretch, ly = (-ox * sa + oy * ca) / stretch;
            // Facets: the outline wobbles with the direction from the centre.
            const double a = std::atan2(ly, lx);
            const double wobble = 1.0 + 0.16 * std::sin(3 * a + 6.0 * ((h >> 24) / 255.0)) + 0.08 * std::sin(5 * a + 1.7 * angle);
            const double d = std::hypot(lx, ly) / (r * wobble);
            if (d < best)
            {
                best = d;
                out.id = h2;
                // Lit from the upper left: brighter on that side, rounded.
                const double lit = -(ox + oy) / (r * 1.41);
                out.shade = 1.0 + 0.10 * Clamp(lit, -1.0, 1.0) - 0.06 * d * d;
            }
        }
    out.cover = SmoothStep(1.0, 0.82, best);
    if (best > 1.0)
        out.shade = 1.0 - 0.14 * SmoothStep(1.35, 1.0, best);  // contact shadow on the ground
    return out;
}

// A stone from Stones on the ground's colour: its own (shaded) colour where
// it covers, up to `opacity`, and its contact shadow on the ground around it.
V3 OnGround(const V3& ground, const SStone& stone, const V3& stoneColour, double opacity = 1.0)
{
    return stone.cover > 0 ? Lerp(ground, stoneColour, stone.cover * opacity) : ground * stone.shade;
}

// The fine grain shared by the ground: sand grains and tone patches.
double Grain(int x, int y, double u, double v, uint32_t seed)
{
    return 1.0 + 0.05 * PixelNoise(x, y, seed) + 0.04 * Tile(u, v, 24, 24, seed + 1, 3) + 0.04 * Tile(u, v, 5, 5, seed + 2, 3);
}
}

// One repeat of the ground textures spans GroundRepeat (600) units: sand
// at about a unit a texel, scree and river bed at about half a unit.
SImage PaintSand(uint32_t seed, int div)
{
    const int n = 512 / div;
    SImage img(n, n, 3);
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        // Low wind ripples about 10 units apart, bending.
        const double warp = Tile(u, v, 6, 6, seed + 3, 3);
        double ripple = std::sin(2 * Pi * (47 * u + 21 * v) + 4.0 * warp);
        ripple = (ripple > 0 ? ripple : 0.5 * ripple) * (0.5 + 0.5 * Tile(u, v, 4, 4, seed + 4, 2));
        V3 col = Lerp(V3(0.86, 0.75, 0.60), V3(0.80, 0.68, 0.55), SmoothStep(-0.4, 0.5, Tile(u, v, 7, 7, seed + 5, 3)));
        col = col * (Grain(x, y, u, v, seed) + 0.03 * ripple);
        // Scattered small pebbles, one to two units.
        const SStone p = Stones(u, v, 160, 0.10, 0.18, 0.32, seed + 6);
        col = Lerp(col, V3(0.70, 0.58, 0.48) * p.shade, p.cover * 0.6);
        Store(img, x, y, col);
    });
    MatchMean(img, GroundTone);
    return img;
}

SImage PaintScree(uint32_t seed, int div)
{
    const int n = 1024 / div;
    SImage img(n, n, 3);
    static const V3 s_Stones[] = {V3(0.78, 0.60, 0.48), V3(0.72, 0.56, 0.45), V3(0.82, 0.68, 0.56), V3(0.74, 0.62, 0.54),
                                  V3(0.80, 0.62, 0.47), V3(0.70, 0.58, 0.50)};
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        V3 col = V3(0.80, 0.68, 0.55) * Grain(x, y, u, v, seed);
        // Gravel of a unit or two, then stones of three to eight units
        // (90 cells a repeat: 6.7 units a cell), thinning out in patches.
        const double density = SmoothStep(-0.5, 0.6, Tile(u, v, 6, 6, seed + 7, 3));
        const SStone g = Stones(u, v, 300, 0.55, 0.25, 0.45, seed + 8);
        col = OnGround(col, g, Hue(g.id, s_Stones, 6) * g.shade, 0.7);
        const SStone s = Stones(u, v, 90, 0.25 + 0.45 * density, 0.22, 0.58, seed + 9);
        const V3 stone = Hue(s.id, s_Stones, 6) * (s.shade * (1.0 + 0.05 * PixelNoise(x, y, seed + 10)));
        col = OnGround(col, s, stone);
        Store(img, x, y, col);
    });
    MatchMean(img, GroundTone);
    return img;
}

SImage PaintRiverBed(uint32_t seed, int div)
{
    const int n = 1024 / div;
    SImage img(n, n, 3);
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        // Dried silt cracked into plates of four to eight units, warped.
        const double wu = u + 0.004 * Tile(u, v, 40, 40, seed + 1, 2);
        const double wv = v + 0.004 * Tile(u, v, 40, 40, seed + 2, 2);
        double f1, f2;
        uint32_t id;
        Worley(wu, wv, 110, seed + 3, &f1, &f2, &id);
        const double edge = f2 - f1;
        V3 col = V3(0.82, 0.76, 0.68) * (0.97 + 0.05 * ((id & 0xFF) / 255.0)) * Grain(x, y, u, v, seed);
        // Plate rims curl up and catch light; the cracks are dark and thin,
        // fading where the silt is younger.
        const double fresh = SmoothStep(-0.4, 0.4, Tile(u, v, 5, 5, seed + 4, 3));
        col = col * (1.0 + 0.04 * (1.0 - SmoothStep(0.0, 0.2, edge)));
        col = Lerp(col, V3(0.52, 0.46, 0.40), (1.0 - SmoothStep(0.02, 0.06, edge)) * (0.35 + 0.35 * fresh));
        // Washed-in pebbles, one to three units.
        const SStone p = Stones(u, v, 200, 0.12, 0.25, 0.5, seed + 5);
        col = OnGround(col, p, V3(0.70, 0.64, 0.60) * p.shade);
        Store(img, x, y, col);
    });
    MatchMean(img, GroundTone);
    return img;
}

SImage PaintCaprock(uint32_t seed, int div)
{
    const int n = 512 / div;
    SImage img(n, n, 3);
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        double m = Tile(u, v, 5, 5, seed + 1, 5);
        V3 col = Lerp(V3(0.82, 0.66, 0.52), V3(0.74, 0.58, 0.46), SmoothStep(-0.4, 0.5, m));
        // Faint cross-bedding lines.
        double bed = std::sin(2 * Pi * (7 * u - 3 * v) + 4.0 * Tile(u, v, 3, 3, seed + 2, 2));
        col = col * (Grain(x, y, u, v, seed) + 0.03 * bed);
        // Loose stones, one to three units.
        const SStone p = Stones(u, v, 160, 0.15, 0.2, 0.45, seed + 5);
        col = OnGround(col, p, col * p.shade * 0.92);
        // Scrub: olive bushes of two to five units with a shadowed side.
        double f1, f2;
        uint32_t id;
        Worley(u, v, 40, seed + 3, &f1, &f2, &id);
        double r = 0.15 + 0.15 * ((id >> 4 & 0xFF) / 255.0);
        if ((id & 3) == 0 && f1 < r)
        {
            double k = SmoothStep(r, r * 0.6, f1) * 0.8;
            V3 bush = V3(0.44, 0.44, 0.30) * (1.0 + 0.2 * PixelNoise(x, y, seed + 4));
            col = Lerp(col, bush, k);
        }
        Store(img, x, y, col);
    });
    MatchMean(img, GroundTone);
    return img;
}

// The detail grain, multiplied over every terrain face: one repeat spans
// about 176 units of ground (DetailRepeat), 0.17 units a texel, so that
// it still shows single grains where the chase camera sees the ground
// nearest. Only small things lie in it (sand grains, wind ripples four units
// apart, gravel of about a unit, pebbles of two to four), none larger than
// a few units, so that its repeat never shows from further away, where the
// mipmaps average it out. Grey, with a mean of 0.88 like the flat grey the
// light pages were judged under.
SImage PaintDetails(uint32_t seed, int div)
{
    const int n = 1024 / div;
    SImage img(n, n, 1);
    std::vector<double> g(static_cast<size_t>(n) * n);
    const int ripples = static_cast<int>(std::lround(DetailRepeat / 4.5));
    // A stone's shading, made stronger than on the base textures: its lit
    // and shaded sides and its contact shadow are what read at a distance.
    auto stone = [](const SStone& st, double tone) {
        const double shade = 1.0 + 1.8 * (st.shade - 1.0);
        return st.cover > 0 ? Mix(1.0, tone * shade, st.cover) : shade;
    };
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        // Grains: a texel's own noise and clumps of a few texels.
        double k = 1.0 + 0.07 * PixelNoise(x, y, seed) + 0.06 * Tile(u, v, 256, 256, seed + 1, 2);
        // Wind ripples in patches, bending; a sharp crest and a shaded lee.
        const double phase = 2 * Pi * (7 * u + ripples * v) + 9.0 * Tile(u, v, 6, 6, seed + 2, 3);
        const double crest = std::sin(phase);
        const double ripple = crest > 0 ? std::pow(crest, 3.0) : 0.6 * crest;
        const double patch = SmoothStep(-0.1, 0.5, Tile(u, v, 4, 4, seed + 3, 3));
        k *= 1.0 + 0.09 * ripple * patch;
        // Gravel, then pebbles, each stone its own brightness, thinning out
        // where the ripples are.
        const SStone gravel = Stones(u, v, 120, 0.45 - 0.3 * patch, 0.22, 0.42, seed + 4);
        k *= stone(gravel, 0.80 + 0.40 * ((gravel.id & 0xFF) / 255.0));
        const SStone pebble = Stones(u, v, 40, 0.32 - 0.22 * patch, 0.2, 0.42, seed + 5);
        k *= stone(pebble, 0.78 + 0.40 * ((pebble.id >> 8 & 0xFF) / 255.0));
        g[static_cast<size_t>(y) * n + x] = k;
    });
    double sum = 0;
    for (double k : g)
        sum += k;
    const double scale = 0.88 * g.size() / sum;
    ForEachPixel(img, [&](int x, int y, double, double) {
        const double k = g[static_cast<size_t>(y) * n + x] * scale;
        img.Set(x, y, k, k, k);
    });
    return img;
}

SImage PaintSky(uint32_t seed, int div)
{
    const int n = 256 / div;
    SImage img(n, n, 3);
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        double tone = Tile(u, v, 3, 3, seed + 1, 3);
        V3 col = Lerp(V3(0.36, 0.55, 0.84), V3(0.50, 0.66, 0.90), SmoothStep(-0.6, 0.6, tone));
        // Thin high cirrus, stretched along one axis.
        double wisp = Tile(u, v, 2, 8, seed + 2, 5, 0.6);
        col = Lerp(col, V3(0.93, 0.95, 0.98), 0.28 * SmoothStep(0.15, 0.6, wisp));
        Store(img, x, y, col);
    });
    return img;
}

SImage PaintClouds(uint32_t seed, int div)
{
    const int n = 256 / div;
    SImage img(n, n, 4);
    ForEachPixel(img, [&](int x, int y, double u, double v) {
        double d = Tile(u, v, 4, 4, seed + 1, 6, 0.55);
        double alpha = SmoothStep(-0.06, 0.30, d);
        // Lit tops, grey bellies: compare with the density a little further on.
        double ahead = Tile(u + 0.012, v + 0.012, 4, 4, seed + 1, 6, 0.55);
        double shade = Clamp(0.86 + 2.2 * (d - ahead), 0.62, 1.0);
        V3 col = V3(0.97, 0.97, 0.99) * shade;
        Store(img, x, y, col, alpha * 0.92);
    });
    return img;
}

SImage PaintFlare(int index, uint32_t seed, int div)
{
    const int n = 128 / div;
    SImage img(n, n, 3);
    CRandom rnd(seed + 17u);
    double rayLen[16], rayAng[16];
    for (int k = 0; k < 16; ++k)
    {
        rayLen[k] = rnd.Range(0.55, 1.0);
        rayAng[k] = 2 * Pi * k / 16 + rnd.Range(-0.08, 0.08);
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
            double r = std::hypot(dx, dy);
            double fade = SmoothStep(1.0, 0.9, r);
            double i = 0;
            switch (index)
            {
            case 0:  // glow
                i = (std::exp(-r * r * 9.0) * 0.9 + std::pow(Saturate(1 - r), 2.0) * 0.35);
                break;
            case 1:  // halo ring
                i = std::exp(-std::pow((r - 0.78) / 0.07, 2)) * 0.9 + 0.06 * Saturate(1 - r);
                break;
            case 2:  // small disc
                i = SmoothStep(0.92, 0.7, r) * (0.75 + 0.25 * r);
                break;
            case 3:  // ring
                i = std::exp(-std::pow((r - 0.86) / 0.045, 2)) + 0.12 * SmoothStep(0.9, 0.5, r);
                break;
            default:  // star
            {
                double a = std::atan2(dy, dx);
                for (int k = 0; k < 16; ++k)
                {
                    double da = std::remainder(a - rayAng[k], 2 * Pi);
                    double width = 0.02 + 0.02 * (k % 2);
                    i += std::exp(-std::pow(da * std::max(r, 0.05) / width, 2)) * Saturate(1 - r / rayLen[k]);
                }
                i = 0.8 * i + std::exp(-r * r * 40.0);
                break;
            }
            }
            i = Saturate(i) * fade;
            img.Set(x, y, i, i, i);
        }
    return img;
}

namespace
{
// 5 x 7 glyphs of the letters the error picture needs, rows top first.
struct SGlyph
{
    char c;
    unsigned char rows[7];
};
const SGlyph s_Glyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

const unsigned char* Glyph(char c)
{
    for (const SGlyph& g : s_Glyphs)
        if (g.c == c)
            return g.rows;
    return nullptr;
}

// Is the pixel (px, py) inside a glyph cell of the text line?
bool TextPixel(const char* text, int scale, int px, int py)
{
    if (px < 0 || py < 0)
        return false;
    int advance = 6 * scale;
    int idx = px / advance;
    int cx = (px % advance) / scale, cy = py / scale;
    if (idx < 0 || idx >= static_cast<int>(std::char_traits<char>::length(text)) || cx >= 5 || cy < 0 || cy >= 7)
        return false;
    const unsigned char* rows = Glyph(text[idx]);
    return rows && (rows[cy] >> (4 - cx) & 1);
}
}

SImage PaintErrorPicture()
{
    const int w = 512, h = 256, scale = 6;
    SImage img(w, h, 3);
    const char* lines[] = {"THE SCENE", "COULD NOT", "BE LOADED"};
    const int lineH = 7 * scale, gap = 3 * scale;
    const int top = (h - (3 * lineH + 2 * gap)) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double v = static_cast<double>(y) / h;
            V3 col = Lerp(V3(0.16, 0.08, 0.06), V3(0.05, 0.03, 0.03), v);
            bool border = x < 6 || y < 6 || x >= w - 6 || y >= h - 6;
            if (border)
                col = V3(0.55, 0.30, 0.18);
            for (int l = 0; l < 3; ++l)
            {
                int len = static_cast<int>(std::char_traits<char>::length(lines[l]));
                int width = len * 6 * scale - scale;
                int left = (w - width) / 2;
                int ly = top + l * (lineH + gap);
                if (TextPixel(lines[l], scale, x - left - 3, y - ly - 3))
                    col = V3(0.0, 0.0, 0.0);  // drop shadow
                if (TextPixel(lines[l], scale, x - left, y - ly))
                    col = V3(0.98, 0.90, 0.76);
            }
            Store(img, x, y, col);
        }
    return img;
}
}
