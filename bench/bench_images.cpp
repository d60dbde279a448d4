// Decoding a 1024x1024 image (the size of a terrain shadow page) in each
// format, and decoding plus the SOIL upload with mipmaps on the offscreen
// context; and how long hostile progressive JPEG files of many scans take to
// be refused, beside the largest honest progressive file.
#include "resources/ImageDecode.h"

#include "support/GLTestContext.h"
#include "support/ImageFiles.h"
#include "support/ManyScanJpeg.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kSide = 1024;

// A smooth pattern with some noise, so the files compress like real images.
testimg::TBytes Pattern(int channels, int side = kSide)
{
    testimg::TBytes pixels(static_cast<size_t>(side) * side * channels);
    unsigned seed = 12345;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        size_t p = i / channels;
        pixels[i] = static_cast<unsigned char>((p % side) / 8 + (p / side) / 8 + ((seed >> 16) & 15));
    }
    return pixels;
}

const testimg::TBytes& File(int format)
{
    static const testimg::TBytes png = testimg::Png(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, Pattern(3));
    static const testimg::TBytes jpeg = testimg::Jpeg(kSide, kSide, 3, Pattern(3));
    static const testimg::TBytes tga = testimg::Tga(2, kSide, kSide, 24, true, Pattern(3));
    return format == 0 ? png : format == 1 ? jpeg : tga;
}

void BM_Decode(benchmark::State& state)
{
    const testimg::TBytes& file = File(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        SImage image;
        bool ok = DecodeImage(file.data(), file.size(), image);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(image.m_Pixels.data());
    }
    state.SetLabel(state.range(0) == 0 ? "png" : state.range(0) == 1 ? "jpeg" : "tga");
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 3);
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DecodeAndUpload(benchmark::State& state)
{
    CGLTestContext gl;
    if (!gl.Ok())
    {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    const testimg::TBytes& file = File(0);
    for (auto _ : state)
    {
        unsigned int texture = CreateImageTexture(file.data(), file.size(), true);
        glFinish();
        glDeleteTextures(1, &texture);
    }
    state.SetLabel("png, mipmaps");
}
BENCHMARK(BM_DecodeAndUpload)->Unit(benchmark::kMillisecond);

// 4096 x 4096 texels, 499 scans: of one coefficient each, or refinements of
// the whole band (Huffman; arithmetic without data and with a few bytes of
// noise each), or arithmetic first scans of the whole band with noise; all
// refused. And the standard progression in full colour, decoded.
struct SManyScanCase
{
    const char* m_pName;
    testimg::TBytes m_File;
};

const SManyScanCase& ManyScanCase(int kind)
{
    static const SManyScanCase cases[] = {
        {"one coefficient a scan", testimg::ManyScanJpeg(4096, 498)},
        {"huffman refinements", testimg::ManyScanJpeg(4096, 498, testimg::kScanRefineBand)},
        {"arithmetic refinements", testimg::ManyScanJpeg(4096, 498, testimg::kScanRefineBand, true)},
        {"arithmetic refinements, noise", testimg::ManyScanJpeg(4096, 498, testimg::kScanRefineBand, true, 8)},
        {"arithmetic bands, noise", testimg::ManyScanJpeg(4096, 498, testimg::kScanFirstBand, true, 8)},
        {"standard progression", testimg::Jpeg(4096, 4096, 3, Pattern(3, 4096), true, false, true)},
        {"standard progression, arithmetic", testimg::Jpeg(4096, 4096, 3, Pattern(3, 4096), true, true, true)},
    };
    return cases[kind];
}

void BM_RefuseManyScans(benchmark::State& state)
{
    const SManyScanCase& c = ManyScanCase(static_cast<int>(state.range(0)));
    bool ok = false;
    for (auto _ : state)
    {
        SImage image;
        ok = DecodeImage(c.m_File.data(), c.m_File.size(), image);
        benchmark::DoNotOptimize(image.m_Pixels.data());
    }
    state.SetLabel(std::string(c.m_pName) + (ok ? ", decoded" : ", refused"));
}
BENCHMARK(BM_RefuseManyScans)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
