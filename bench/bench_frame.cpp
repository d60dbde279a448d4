// One whole frame of the scene (sky, terrain, the eleven pterodactyls, flare)
// drawn offscreen at 1280x720 from the generated pack, on a virtual clock of
// 30 frames per second; and the pterodactyls alone, as the frame draws them
// (placed, thought, skinned and drawn), so that their share of the frame
// shows. The pack is bin/media.dat of the build, or $KESTRUNE_PACK.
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
// Runs body once per iteration on a saver started from the pack; false and
// a skip message when the scene cannot run.
template <class TBody>
void RunScene(benchmark::State& state, TBody body)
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
        body(saver);
        glFinish();
    }
    saver.Done();
    CPackReader::Done();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame(benchmark::State& state)
{
    RunScene(state, [](CScreenSaver& saver) { saver.Draw(); });
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The flock's part: the camera is set up once per iteration (cheap: a few
// matrix calls) so that the pterodactyls are drawn where the frame would
// draw them, in view and fogged.
void BM_Pteros(benchmark::State& state)
{
    RunScene(state, [](CScreenSaver& saver) {
        saver.Drawer()->SetFilteredTime(saver.Drawer()->GetFilteredTime() + 1.0 / 30.0);
        saver.Drawer()->SetupMatrices();
        glEnable(GL_FOG);
        saver.Drawer()->DrawPteros();
        glDisable(GL_FOG);
    });
}
BENCHMARK(BM_Pteros)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
