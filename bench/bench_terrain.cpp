// The terrain's two costs: tracing a ray toward the sun through the grid
// against testing every face, and loading the canyon (parse, grid,
// preparation) against reading and inflating its pack entry alone.
//
// The canyon is the generated one when bin/media.dat next to this program
// holds "models/canyon.smd"; otherwise a synthetic canyon of about 100 000
// triangles over +-15000 units is written into a test pack.
#include "core/ISys.h"
#include "platform/offscreen/EglOffscreen.h"
#include "resources/PackReader.h"
#include "terrain/Terrain.h"
#include "terrain/TraceGrid.h"

#include "support/TestPack.h"

#include "Interleaved.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const char* const CanyonName = "models/canyon.smd";

// Textures are never drawn here: every name gets a made-up texture number.
class CBenchSys final : public ISys
{
public:
    double GetTime() override { return 0; }
    double GetFilteredTime() override { return 0; }
    double GetFrameTime() override { return 0; }
    double GetFilteredFrameTime() override { return 0; }
    unsigned int GetTexture(const char*, bool) override { return 1; }
    CModelManager* GetModelManager() override { return nullptr; }
    bool IsMainScreen() override { return true; }
};

// A heightfield gorge winding along y: floor near 0, walls up to about 7000,
// with bumps; 224 x 224 quads, two upward triangles each, four shaders and
// eight shadow pages.
std::string SyntheticCanyon()
{
    const int n = 224;
    const float size = 30000.0f, step = size / n;
    std::string text = "shaders {\n 0 rock0.jpg\n 1 rock1.jpg\n 2 rock2.jpg\n 3 rock3.jpg\n}\n";
    text += "shadows {\n";
    for (int p = 0; p < 8; ++p)
        text += " " + std::to_string(p) + " shadow" + std::to_string(p) + ".png\n";
    text += "}\nvertices {\n";
    char line[160];
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
        {
            const float x = -15000.0f + i * step, y = -15000.0f + j * step;
            const float d = (x - 3000.0f * std::sin(y / 6000.0f)) / 3000.0f;
            const float z = 7000.0f * (1.0f - std::exp(-d * d)) + 300.0f * std::sin(x / 700.0f) * std::cos(y / 900.0f);
            std::snprintf(line, sizeof line, " %.3f %.3f %.3f 0 0 1 %.4f %.4f 0\n", x, y, z, i / 16.0f, j / 16.0f);
            text += line;
        }
    text += "}\nfaces {\n";
    std::string shadowFaces = "shadowfaces {\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            const int v00 = j * (n + 1) + i, v10 = v00 + 1, v01 = v00 + n + 1, v11 = v01 + 1;
            const int shader = (i * 4 / n) % 4;
            std::snprintf(line, sizeof line, " %d %d %d %d\n %d %d %d %d\n", v00, v10, v11, shader, v00, v11, v01, shader);
            text += line;
            const int page = (j * 8) / n, tx = (i % 56) * 18, ty = (j % 28) * 36;
            std::snprintf(line, sizeof line, " %d %d %d\n %d %d %d\n", tx, ty, page, tx, ty + 18, page);
            shadowFaces += line;
        }
    text += "}\n" + shadowFaces + "}\n";
    return text;
}

struct SFixture
{
    bool m_bOk = false;
    bool m_bGenerated = false;  // the generated canyon, not the synthetic one
    std::unique_ptr<CTestPack> m_pPack;
    SGLContext* m_pContext = nullptr;
    CBenchSys m_Sys;
    CTerrain m_Terrain;
    std::vector<math::vector> m_Starts;
};

bool OpenGeneratedPack()
{
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0)
        return false;
    self[len] = 0;
    std::string dir(self);
    dir.resize(dir.rfind('/') + 1);
    return CPackReader::Init((dir + "media.dat").c_str()) && CPackReader::LoadData(CanyonName) != nullptr;
}

// Ray starts: 300 units above the centroids of upward faces spread over the
// whole mesh (on the synthetic canyon: its floor and its slopes).
void PickStarts(SFixture& f)
{
    const auto& faces = f.m_Terrain.Faces();
    const auto& verts = f.m_Terrain.Vertices();
    const size_t stride = faces.size() / 256 + 1;
    for (size_t i = 0; i < faces.size(); i += stride)
    {
        const math::vector& a = verts[faces[i].m_nIndices[0]].m_Pos;
        const math::vector& b = verts[faces[i].m_nIndices[1]].m_Pos;
        const math::vector& c = verts[faces[i].m_nIndices[2]].m_Pos;
        if (math::cross(b - a, c - a).z <= 0.0f)
            continue;
        math::vector centre = (a + b + c) / 3.0f;
        centre.z += 300.0f;
        f.m_Starts.push_back(centre);
    }
}

SFixture& Fixture()
{
    static SFixture s_Fixture;
    static bool s_bBuilt = false;
    if (s_bBuilt)
        return s_Fixture;
    s_bBuilt = true;

    SGLContextRequest request = {16, 16, 0, nullptr};
    s_Fixture.m_pContext = g_EglOffscreenBackend.Create(request);
    if (!s_Fixture.m_pContext)
        return s_Fixture;

    s_Fixture.m_bGenerated = OpenGeneratedPack();
    if (!s_Fixture.m_bGenerated)
    {
        s_Fixture.m_pPack.reset(new CTestPack({{CanyonName, SyntheticCanyon()}}));
        if (!s_Fixture.m_pPack->Ok() || !CPackReader::Init(s_Fixture.m_pPack->Path().c_str()))
            return s_Fixture;
    }
    s_Fixture.m_bOk = s_Fixture.m_Terrain.Load(CanyonName, &s_Fixture.m_Sys);
    if (s_Fixture.m_bOk)
        PickStarts(s_Fixture);
    s_Fixture.m_bOk = s_Fixture.m_bOk && !s_Fixture.m_Starts.empty();
    return s_Fixture;
}

bool Ready(benchmark::State& state, SFixture& f)
{
    if (!f.m_bOk)
    {
        state.SkipWithError("no canyon: no OpenGL context, no pack or a failed load");
        return false;
    }
    state.SetLabel(f.m_bGenerated ? "generated canyon" : "synthetic canyon");
    return true;
}

// The direction toward the sun that the lens flare traces.
const math::vector SunDir(-0.5f, -0.5f, 0.5f);

// Every face, stopping at the first hit, as TraceRay does.
bool BruteForce(const CTerrain& terrain, const math::vector& start)
{
    const auto& verts = terrain.Vertices();
    for (const CTerrain::SFace& face : terrain.Faces())
    {
        math::vector a = verts[face.m_nIndices[0]].m_Pos;
        math::vector b = verts[face.m_nIndices[1]].m_Pos;
        math::vector c = verts[face.m_nIndices[2]].m_Pos;
        if (RayTriTest(start, SunDir, a, b, c))
            return true;
    }
    return false;
}

void BM_TraceRayGrid(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    size_t i = 0, hits = 0, rays = 0;
    for (auto _ : state)
    {
        const bool hit = f.m_Terrain.TraceRay(f.m_Starts[i], SunDir);
        benchmark::DoNotOptimize(hit);
        hits += hit;
        ++rays;
        i = (i + 1) % f.m_Starts.size();
    }
    state.counters["hit_fraction"] = rays ? double(hits) / double(rays) : 0.0;
    state.counters["faces"] = double(f.m_Terrain.Faces().size());
}
BENCHMARK(BM_TraceRayGrid);

void BM_TraceRayBruteForce(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    size_t i = 0, hits = 0, rays = 0, disagreements = 0;
    for (auto _ : state)
    {
        const bool hit = BruteForce(f.m_Terrain, f.m_Starts[i]);
        benchmark::DoNotOptimize(hit);
        hits += hit;
        ++rays;
        i = (i + 1) % f.m_Starts.size();
    }
    // Outside the timed loop: both tests must agree on every start.
    for (const math::vector& s : f.m_Starts)
        disagreements += BruteForce(f.m_Terrain, s) != f.m_Terrain.TraceRay(s, SunDir);
    state.counters["hit_fraction"] = rays ? double(hits) / double(rays) : 0.0;
    state.counters["disagreements"] = double(disagreements);
}
BENCHMARK(BM_TraceRayBruteForce)->Unit(benchmark::kMicrosecond);

// Reading and inflating the entry alone.
void BM_ReadEntry(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    for (auto _ : state)
    {
        std::unique_ptr<IData> blob = CPackReader::LoadData(CanyonName);
        benchmark::DoNotOptimize(blob.get());
    }
}
BENCHMARK(BM_ReadEntry)->Unit(benchmark::kMillisecond);

// The whole load: read, parse, grid (built anew) and preparation.
void BM_LoadWithGrid(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    CTerrain terrain;
    for (auto _ : state)
    {
        state.PauseTiming();
        TraceIDArray.clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(terrain.Load(CanyonName, &f.m_Sys));
    }
}
BENCHMARK(BM_LoadWithGrid)->Unit(benchmark::kMillisecond);

// A load for a later scene, which keeps the process-wide grid.
void BM_LoadKeepingGrid(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    CTerrain terrain;
    for (auto _ : state)
        benchmark::DoNotOptimize(terrain.Load(CanyonName, &f.m_Sys));
}
BENCHMARK(BM_LoadKeepingGrid)->Unit(benchmark::kMillisecond);

// Both in turn; "ratio" is the full load's time over reading the entry.
void BM_LoadOverRead(benchmark::State& state)
{
    SFixture& f = Fixture();
    if (!Ready(state, f))
        return;
    CTerrain terrain;
    RunInterleaved(
        state, "load",
        [&] {
            TraceIDArray.clear();
            benchmark::DoNotOptimize(terrain.Load(CanyonName, &f.m_Sys));
        },
        "read",
        [] {
            std::unique_ptr<IData> blob = CPackReader::LoadData(CanyonName);
            benchmark::DoNotOptimize(blob.get());
        });
}
BENCHMARK(BM_LoadOverRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
