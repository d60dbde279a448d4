// Bone evaluation cost: the camera sequence's looped spline (three rigs, as
// in the shipped camera recording) and a track over a creature-sized
// skeleton, each per call.
#include "anim/Sequence.h"

#include "support/Blob.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace
{
// bones roots-and-chains skeleton, frames key frames on a wavy loop.
std::string MakeSequence(int bones, int frames)
{
    std::string text = "bones {";
    // Bones 0, 1 and 2 are roots with parent -1; from 3 on each bone hangs from the one before, so
    // bone 3 has parent 2.
    for (int b = 0; b < bones; ++b)
        text += " " + std::to_string(b) + " bone" + std::to_string(b) + " " + std::to_string(b < 3 ? -1 : b - 1);
    text += " } animation {";
    for (int f = 0; f < frames; ++f)
    {
        text += " frame " + std::to_string(f) + " {";
        // One full turn is spread over the frames: with 400, frame 100 is a quarter turn. Frame
        // 400 would repeat frame 0, so the loop has no duplicate key.
        const double a = f * 6.2831853 / frames;
        for (int b = 0; b < bones; ++b)
            text += " " + std::to_string(1000 * std::cos(a) + b) + " " + std::to_string(1000 * std::sin(a)) + " " +
                    std::to_string(50 + 20 * std::sin(3 * a)) + " " + std::to_string(0.1 * std::sin(a)) + " " +
                    std::to_string(0.05 * b) + " " + std::to_string(a);
        text += " }";
    }
    return text + " }";
}

bool Load(CSequence& seq, const std::string& text)
{
    return seq.Load(Blob(text));
}

void BM_CameraSplineCalcBoneMatrices(benchmark::State& state)
{
    CSequence seq;
    // No return is needed here: once the state is marked as skipped, the range-for loop below runs
    // no iterations.
    if (!Load(seq, MakeSequence(3, 400)))
        state.SkipWithError("sequence did not load");
    float t = 0.0f;
    for (auto _ : state)
    {
        seq.CalcBoneMatrices(t, 2.0f);
        benchmark::DoNotOptimize(seq.GetBoneMatrix(0));
        // Time moves on with each call, so the average covers many places on the spline rather
        // than one.
        t += 0.033f;
    }
}
BENCHMARK(BM_CameraSplineCalcBoneMatrices);

void BM_TrackCalcBoneMatrices(benchmark::State& state)
{
    CSequence seq;
    if (!Load(seq, MakeSequence(static_cast<int>(state.range(0)), 60)))
        state.SkipWithError("sequence did not load");
    const STrackInfo track = {1, 40, 20.0f, true};
    float t = 0.0f;
    for (auto _ : state)
    {
        seq.CalcBoneMatrices(track, t);
        benchmark::DoNotOptimize(seq.GetBoneMatrix(0));
        t += 0.033f;
    }
}
// The argument is the bone count: 3 gives roots alone, 30 adds a chain of 27 bones below bone 2.
BENCHMARK(BM_TrackCalcBoneMatrices)->Arg(3)->Arg(30);
}  // namespace

BENCHMARK_MAIN();
