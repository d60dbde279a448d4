// Where the start-up goes: the whole scene initialisation from the
// generated pack and its parts, each texture (read, decode, upload with its
// mipmaps), the camera sequence, and reading the canyon's entry. Offscreen
// at 1280x720; the pack is bin/media.dat of the build, or $KESTRUNE_PACK.
#include "core/Config.h"
#include "core/Drawer.h"
#include "resources/BindImage.h"
#include "resources/PackReader.h"

#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>

namespace
{
// The scene's textures with the mipmap flag it asks them with.
struct STexture
{
    const char* m_pName;
    bool m_bMipmaps;
};
const STexture kTextures[] = {
    {"textures/fog.tga", true},     {"textures/sky.png", true},      {"textures/f0.jpg", true},
    {"textures/rock.jpg", true},    {"textures/scree.jpg", true},    {"textures/sand.jpg", true},
    {"textures/riverbed.jpg", true}, {"textures/caprock.jpg", true}, {"textures/details.jpg", true},
    {"textures/shadow0.png", false}, {"textures/shadow1.png", false},
};

bool Ready(benchmark::State& state)
{
    static CGLTestContext* s_pGL = nullptr;
    static bool s_bPack = false;
    if (!s_pGL)
    {
        const char* pack = std::getenv("KESTRUNE_PACK");
        s_bPack = CPackReader::Init(pack ? pack : KESTRUNE_BENCH_PACK);
        s_pGL = new CGLTestContext(1280, 720);
    }
    if (!s_bPack || !s_pGL->Ok())
        state.SkipWithError("no media pack or no OpenGL context");
    return s_bPack && s_pGL->Ok();
}

void BM_SceneInit(benchmark::State& state)
{
    if (!Ready(state))
        return;
    SCONFIG config;
    config.m_nEnableSounds = 0;
    for (auto _ : state)
    {
        CDrawer drawer;
        if (!drawer.Init(&config))
            state.SkipWithError("the scene did not load");
        drawer.Done();
    }
}
BENCHMARK(BM_SceneInit)->Unit(benchmark::kMillisecond);

void BM_Texture(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const STexture& t = kTextures[state.range(0)];
    state.SetLabel(t.m_pName);
    for (auto _ : state)
    {
        unsigned int texture = 0;
        BindImage(t.m_pName, &texture, t.m_bMipmaps, GL_REPEAT);
        glFinish();
        glDeleteTextures(1, &texture);
    }
}
BENCHMARK(BM_Texture)->DenseRange(0, sizeof kTextures / sizeof kTextures[0] - 1)->Unit(benchmark::kMillisecond);

void BM_Entry(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const char* name = state.range(0) ? "models/camera.ani" : "models/canyon.smd";
    state.SetLabel(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(CPackReader::LoadData(name));
}
BENCHMARK(BM_Entry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CameraSequence(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
    {
        CSequence seq;
        benchmark::DoNotOptimize(seq.Load("models/camera.ani"));
    }
}
BENCHMARK(BM_CameraSequence)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
