// Decoding sound file images into OpenAL buffers: a 2 s stereo Ogg Vorbis
// tone (made at build time) against the same length of 16-bit stereo WAV.
// OpenAL Soft runs on its null backend, so no sound hardware is needed.
#include "sound/Decoders.h"

#include "support/FileBytes.h"
#include "support/WavImage.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
const int kRate = 44100;
const int kFrames = 2 * kRate;

// One device and context for the whole run.
struct SOpenAL
{
    SOpenAL()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        m_pDevice = alcOpenDevice(nullptr);
        m_pContext = m_pDevice ? alcCreateContext(m_pDevice, nullptr) : nullptr;
        if (m_pContext)
            alcMakeContextCurrent(m_pContext);
    }
    ~SOpenAL()
    {
        alcMakeContextCurrent(nullptr);
        if (m_pContext)
            alcDestroyContext(m_pContext);
        if (m_pDevice)
            alcCloseDevice(m_pDevice);
    }
    ALCdevice* m_pDevice;
    ALCcontext* m_pContext;
};

bool OpenALReady(benchmark::State& state)
{
    static SOpenAL openal;
    if (!openal.m_pContext)
        state.SkipWithError("no OpenAL context");
    return openal.m_pContext != nullptr;
}

void Run(benchmark::State& state, const std::string& image, unsigned int (*create)(const char*, unsigned int))
{
    if (!OpenALReady(state))
        return;
    if (image.empty())
    {
        state.SkipWithError("no sound image");
        return;
    }
    for (auto _ : state)
    {
        alGetError();
        ALuint buffer = create(image.data(), static_cast<unsigned int>(image.size()));
        if (buffer == 0)
        {
            state.SkipWithError("decoding failed");
            return;
        }
        alDeleteBuffers(1, &buffer);
    }
    // Throughput in decoded PCM bytes.
    state.SetBytesProcessed(state.iterations() * int64_t(kFrames) * 4);
}

void BM_OggStereo2s(benchmark::State& state)
{
    static const std::string image = ReadFileBytes(KESTRUNE_BENCH_OGG);
    Run(state, image, &CreateBufferFromOggFileImage);
}

void BM_WavStereo2s(benchmark::State& state)
{
    static const std::string image = MakeWav(2, 16, kRate, kFrames);
    Run(state, image, &CreateBufferFromWavFileImage);
}
}  // namespace

BENCHMARK(BM_OggStereo2s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavStereo2s)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
