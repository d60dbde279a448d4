// The shipped canyon: sections and indices, winding, size, the shadow
// rectangles exactly as the renderer computes them from the file, and the
// gorge's floor covered in broad regions.
#include "media/LightSpread.h"
#include "media/MediaFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

using namespace mediatest;

namespace
{
const STerrainFile& Canyon()
{
    static STerrainFile s_Terrain;
    static bool s_bParsed = OpenShippedPack() && ParseTerrain(Entry("models/canyon.smd"), &s_Terrain);
    EXPECT_TRUE(s_bParsed);
    return s_Terrain;
}
}

TEST(CanyonFile, HasItsSectionsAndEveryIndexInRange)
{
    const STerrainFile& t = Canyon();
    EXPECT_TRUE(t.sawShaders && t.sawShadows && t.sawVertices && t.sawFaces && t.sawShadowFaces);
    EXPECT_GE(t.faces.size(), 30000u);
    EXPECT_LE(t.faces.size(), 150000u);
    EXPECT_EQ(t.shadowFaceEntries, static_cast<int>(t.faces.size()));
    const int nv = static_cast<int>(t.positions.size());
    size_t bad = 0;
    for (const STerrainFile::SFace& f : t.faces)
    {
        bool ok = f.shader >= 0 && f.shader < static_cast<int>(t.shaders.size()) && f.shadow >= 0 &&
                  f.shadow < static_cast<int>(t.shadows.size());
        for (int k = 0; k < 3; ++k)
            ok = ok && f.v[k] >= 0 && f.v[k] < nv;
        bad += !ok;
    }
    EXPECT_EQ(bad, 0u) << "faces with an index out of range";
}

TEST(CanyonFile, FacesAreCounterClockwiseFromAboveAndSpanTheScene)
{
    const STerrainFile& t = Canyon();
    size_t clockwise = 0;
    for (const STerrainFile::SFace& f : t.faces)
    {
        math::vector n = math::cross(t.positions[f.v[1]] - t.positions[f.v[0]], t.positions[f.v[2]] - t.positions[f.v[0]]);
        clockwise += !(n.z > 0);
    }
    EXPECT_EQ(clockwise, 0u) << "faces that would be culled from above";
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const math::vector& p : t.positions)
    {
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::fmin(lo[i], c[i]);
            hi[i] = std::fmax(hi[i], c[i]);
        }
    }
    EXPECT_NEAR(lo[0], -15000, 1000);
    EXPECT_NEAR(hi[0], 15000, 1000);
    EXPECT_NEAR(lo[1], -15000, 1000);
    EXPECT_NEAR(hi[1], 15000, 1000);
    EXPECT_GT(hi[2] - lo[2], 1500);
}

TEST(CanyonFile, ShadowFootprintsStayInsideTheirPageAndNeverOverlap)
{
    const STerrainFile& t = Canyon();
    // Texels each face samples with linear filtering, from the coordinates
    // the renderer derives (dominant plane, 150 units per texel, 1.5 in).
    std::vector<std::vector<int>> owner(t.shadows.size(), std::vector<int>(1024 * 1024, -1));
    size_t outside = 0, overlaps = 0;
    for (size_t fi = 0; fi < t.faces.size(); ++fi)
    {
        const STerrainFile::SFace& f = t.faces[fi];
        double s[3], tt[3];
        FaceShadowTexels(t, f, s, tt);
        const STexelBlock b = FaceTexelBlock(s, tt);
        if (b.x0 < 0 || b.y0 < 0 || b.x1 > 1023 || b.y1 > 1023)
        {
            ++outside;
            continue;
        }
        std::vector<int>& page = owner[f.shadow];
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
            {
                int& o = page[y * 1024 + x];
                if (o >= 0 && o != static_cast<int>(fi))
                    ++overlaps;
                o = static_cast<int>(fi);
            }
    }
    EXPECT_EQ(outside, 0u) << "faces whose light reaches past their page";
    EXPECT_EQ(overlaps, 0u) << "texels shared by two faces";
}

TEST(CanyonFile, TheCameraFliesInAGorgeBetweenHighWalls)
{
    const STerrainFile& t = Canyon();
    SSequenceFile seq;
    ASSERT_TRUE(ParseSequence(Entry("models/camera.ani"), &seq));
    CHeightQuery hq(t);
    const int frames = static_cast<int>(seq.pos.size());
    for (int i = 0; i < frames; i += frames / 24)
    {
        math::vector p = seq.pos[i][1];
        math::vector d = seq.pos[(i + 1) % frames][1] - seq.pos[i][1];
        math::vector side = math::normalize(math::vector(-d.y, d.x, 0));
        float floorZ;
        ASSERT_TRUE(hq.Height(p.x, p.y, &floorZ));
        // Both walls rise 800 units or more within 3000 units to either side.
        for (float dir : {-1.0f, 1.0f})
        {
            float rim = floorZ;
            for (float r = 100; r <= 3000; r += 50)
            {
                float z;
                if (hq.Height(p.x + side.x * r * dir, p.y + side.y * r * dir, &z))
                    rim = std::fmax(rim, z);
            }
            EXPECT_GT(rim - floorZ, 800) << "frame " << i;
            EXPECT_LT(rim - floorZ, 2600) << "frame " << i;
        }
    }
}

// Cross-sections of the floor (ground below height 60) every 20 units along
// the camera's flight: the dry river bed runs unbroken down the gorge, each
// section meeting 50 units of it or more (triangles of it dotted over sand
// would leave gaps), and the cover changes only about four times from wall
// to wall (scree, sand, river bed, sand, scree), not in small patches.
TEST(CanyonFile, TheFloorLiesInBroadRegionsOfCover)
{
    const STerrainFile& t = Canyon();
    SSequenceFile seq;
    ASSERT_TRUE(ParseSequence(Entry("models/camera.ani"), &seq));
    CHeightQuery hq(t);
    int riverBed = -1;
    for (size_t i = 0; i < t.shaders.size(); ++i)
        if (t.shaders[i] == "textures/riverbed.jpg")
            riverBed = static_cast<int>(i);
    ASSERT_GE(riverBed, 0);
    const int frames = static_cast<int>(seq.pos.size());
    const float step = 10.0f;
    int sections = 0, withBed = 0, changes = 0;
    for (float k = 0; k < frames; k += 0.25f)
    {
        const int i = static_cast<int>(k);
        const math::vector& a = seq.pos[i][1];
        const math::vector& b = seq.pos[(i + 1) % frames][1];
        const math::vector p = a + (b - a) * (k - i);
        const math::vector side = math::normalize(math::vector(a.y - b.y, b.x - a.x, 0));
        int last = -1;
        float bed = 0;
        for (float r = -900; r <= 900; r += step)
        {
            float z;
            int f = hq.Face(p.x + side.x * r, p.y + side.y * r, &z);
            if (f < 0 || z > 60)
                continue;
            int shader = t.faces[f].shader;
            changes += last >= 0 && shader != last;
            bed += shader == riverBed ? step : 0;
            last = shader;
        }
        ++sections;
        withBed += bed >= 50;
    }
    EXPECT_GT(withBed, sections * 0.95) << "sections that cross the river bed";
    EXPECT_LT(changes, sections * 5) << "changes of cover across the floor";
}

// Patches of one base texture, faces joined across shared edges: a lone
// face or two of scree on a ledge or of rock in a field of sand would make
// tiny patches. Nearly all ground lies in patches of some size.
TEST(CanyonFile, BaseTexturesLieInPatchesNotLoneFaces)
{
    const STerrainFile& t = Canyon();
    const int n = static_cast<int>(t.faces.size());
    std::vector<int> root(n);
    for (int i = 0; i < n; ++i)
        root[i] = i;
    auto find = [&](int i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    auto key = [&](int v) {
        const math::vector& p = t.positions[v];
        return std::make_tuple(p.x, p.y, p.z);
    };
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
    std::vector<double> area(n);
    for (int i = 0; i < n; ++i)
    {
        const STerrainFile::SFace& f = t.faces[i];
        const math::vector c = math::cross(t.positions[f.v[1]] - t.positions[f.v[0]], t.positions[f.v[2]] - t.positions[f.v[0]]);
        area[i] = 0.5 * std::sqrt(math::dot(c, c));
        for (int k = 0; k < 3; ++k)
        {
            auto a = key(f.v[k]), b = key(f.v[(k + 1) % 3]);
            auto e = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            auto it = edges.emplace(e, i).first;
            const int j = it->second;
            if (j != i && t.faces[j].shader == f.shader && find(i) != find(j))
                root[find(i)] = find(j);
        }
    }
    std::vector<double> patch(n, 0.0);
    double total = 0;
    for (int i = 0; i < n; ++i)
    {
        patch[find(i)] += area[i];
        total += area[i];
    }
    double inSmall = 0;
    int smallFaces = 0;
    for (int i = 0; i < n; ++i)
        if (patch[find(i)] < 4000)
        {
            inSmall += area[i];
            ++smallFaces;
        }
    std::printf("faces in patches under 4000 square units: %d (%.3f %% of the area)\n", smallFaces, 100 * inSmall / total);
    EXPECT_LT(smallFaces, n / 500) << "lone faces of another base texture";
}

namespace
{
int ShaderIndex(const STerrainFile& t, const char* name)
{
    for (size_t i = 0; i < t.shaders.size(); ++i)
        if (t.shaders[i] == name)
            return static_cast<int>(i);
    return -1;
}
}

// Where rock meets the ground the boundary runs along smooth lines, not
// along the triangles' own legs. Legs of the bisection's right triangles
// meet at 45, 90 or 135 degrees, so a boundary made of them turns sharply
// at most corners (the teeth the grain showed); a boundary cut along a
// smooth line turns a little at each.
TEST(CanyonFile, RockMeetsTheGroundAlongSmoothLines)
{
    const STerrainFile& t = Canyon();
    const int rock = ShaderIndex(t, "textures/rock.jpg");
    ASSERT_GE(rock, 0);
    // Faces on either side of each edge, the edge keyed by its ends'
    // positions (rock and ground faces do not share vertex entries).
    using TKey = std::tuple<float, float, float>;
    auto key = [&](int v) { return TKey(t.positions[v].x, t.positions[v].y, t.positions[v].z); };
    std::map<std::pair<TKey, TKey>, std::pair<int, int>> edges;
    for (int i = 0; i < static_cast<int>(t.faces.size()); ++i)
        for (int k = 0; k < 3; ++k)
        {
            TKey a = key(t.faces[i].v[k]), b = key(t.faces[i].v[(k + 1) % 3]);
            auto it = edges.emplace(a < b ? std::make_pair(a, b) : std::make_pair(b, a), std::make_pair(i, -1));
            if (!it.second)
                it.first->second.second = i;
        }
    // The boundary's neighbours of each of its corners.
    std::map<TKey, std::vector<TKey>> around;
    for (const auto& e : edges)
    {
        const int i = e.second.first, j = e.second.second;
        if (j < 0 || (t.faces[i].shader == rock) == (t.faces[j].shader == rock))
            continue;
        around[e.first.first].push_back(e.first.second);
        around[e.first.second].push_back(e.first.first);
    }
    int turns = 0, sharp = 0;
    for (const auto& c : around)
    {
        if (c.second.size() != 2)
            continue;
        const TKey& p = c.first;
        const TKey& a = c.second[0];
        const TKey& b = c.second[1];
        const double ux = std::get<0>(p) - std::get<0>(a), uy = std::get<1>(p) - std::get<1>(a);
        const double vx = std::get<0>(b) - std::get<0>(p), vy = std::get<1>(b) - std::get<1>(p);
        const double cosine = (ux * vx + uy * vy) / std::max(1e-9, std::hypot(ux, uy) * std::hypot(vx, vy));
        ++turns;
        sharp += cosine < std::cos(40.0 * M_PI / 180.0);
    }
    ASSERT_GT(turns, 1000) << "too little boundary between rock and ground";
    // Along the faces' legs about 70 % of the corners turn by more than 40
    // degrees; along the smoothed line under 20 %.
    EXPECT_LT(sharp, turns * 3 / 10) << "the boundary zigzags along the faces' edges: " << sharp << " of " << turns
                                      << " corners turn by more than 40 degrees";
}

// No wall above its foot shows the rows of the rock texture that fade into
// the ground's tone (the texture's first 90 to 260 units above the strata's
// base, and the last 100, which faces below that base wrap to): the texture
// spans more height than any wall short of the world's rim.
TEST(CanyonFile, WallsShowTheFadedFootRowsOnlyAtTheirFoot)
{
    const STerrainFile& t = Canyon();
    const int rock = ShaderIndex(t, "textures/rock.jpg");
    ASSERT_GE(rock, 0);
    const double base = 60.0, height = 4096.0;  // the rows' heights: base to base + height, bottom up
    int walls = 0, faded = 0;
    for (const STerrainFile::SFace& f : t.faces)
    {
        if (f.shader != rock)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            const double z = t.positions[f.v[k]].z;
            if (z < 400.0 || z > 3800.0)
                continue;
            // The file holds 1 - t; t runs down the image from its first row.
            const double row = 1.0 - t.vs[f.v[k]];
            const double shown = base + height * (1.0 - (row - std::floor(row)));
            ++walls;
            faded += shown < 260.0 || shown > base + height - 100.0;
        }
    }
    ASSERT_GT(walls, 10000);
    EXPECT_EQ(faded, 0) << "of " << walls << " wall corners show the foot's rows";
}
