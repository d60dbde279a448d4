// Tokenizer throughput over a few MB of generated text shaped like the
// terrain file: section keywords, braces, lines of reals and integers.
#include "resources/Tokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::string MakeTerrainText(size_t targetBytes)
{
    std::string text = "shaders {\r\n 0 textures/rock.jpg\r\n 1 textures/sand.jpg\r\n}\r\nvertices {\r\n";
    // A fixed seed repeats the same text on each run with the same C library.
    std::srand(7);
    char line[256];
    int n = 0;
    // Vertex lines fill three quarters of the target, 3 of 4 MB, and face lines the rest.
    while (text.size() < targetBytes * 3 / 4)
    {
        const float r = (float)std::rand() / RAND_MAX;
        // One random value yields all eight reals, and n, increased here, counts the vertices for
        // the face indices below.
        std::snprintf(line, sizeof line, "\t%.4f %.4f %.4f %.5f %.5f %.5f %.6f %.6f %d\r\n", r * 4096.0f - 2048.0f,
                      r * 1000.0f, r * 300.0f - 17.0f, r - 0.5f, 0.5f - r, r, r * 0.25f, 1.0f - r, n++ % 3);
        text += line;
    }
    text += "}\r\nfaces {\r\n";
    for (int f = 0; text.size() < targetBytes; ++f)
    {
        // The modulo keeps indices within the n vertices written: the face at f = n - 1 uses n -
        // 1, 0 and 1.
        std::snprintf(line, sizeof line, "\t%d %d %d %d\r\n", f % n, (f + 1) % n, (f + 2) % n, f & 1);
        text += line;
    }
    text += "}\r\n";
    return text;
}

void BM_TokenizeTerrainText(benchmark::State& state)
{
    const std::string text = MakeTerrainText(4u << 20);
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    size_t tokens = 0;
    for (auto _ : state)
    {
        // A pass consumes the tokenizer, so each iteration starts a new one over the same text.
        TSimpleTokenizer<256u> tok(data, static_cast<uint32_t>(text.size()));
        // Reset so that the counter reports the tokens of one pass, not a sum over iterations.
        tokens = 0;
        while (tok.GetToken())
        {
            benchmark::DoNotOptimize(tok.Token()[0]);
            ++tokens;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_TokenizeTerrainText)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
