// One whole frame of the scene (sky, terrain, flare) drawn offscreen at
// 1280x720 from the generated pack, on a virtual clock of 30 frames per
// second. The pack is bin/media.dat of the build, or $KESTRUNE_PACK.
#include "core/Config.h"
#include "core/Drawer.h"
#include "core/ScreenSaver.h"
#include "resources/PackReader.h"

#include "support/GLTestContext.h"
#include "support/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void BM_Frame(benchmark::State& state)
{
    const char* pack = std::getenv("KESTRUNE_PACK");
    if (!CPackReader::Init(pack ? pack : KESTRUNE_BENCH_PACK))
    {
        state.SkipWithError("no media pack");
        return;
    }
    CGLTestContext gl(1280, 720);
    if (!gl.Ok())
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    CVirtualClock clock;
    SCONFIG config;
    config.m_nEnableSounds = 0;
    CScreenSaver saver;
    saver.Init(&config);
    if (!saver.Drawer() || !saver.Drawer()->IsInitialized())
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state)
    {
        clock.Advance(1.0 / 30.0);
        saver.Draw();
        glFinish();
    }
    saver.Done();
    CPackReader::Done();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
