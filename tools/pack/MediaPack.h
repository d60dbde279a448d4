// Builds every entry of the media pack from a seed, in a fixed order.
#pragma once

#include "tools/pack/ZipWriter.h"

#include <cstdint>
#include <vector>

namespace gen
{
struct SMediaOptions
{
    uint32_t seed = 1;
    int gridSize = 1025;     // height samples per side (2^k + 1)
    int maxFaces = 140000;   // terrain triangle budget
    int frames = 720;        // camera key frames (a lap of 6 minutes at 2 per second)
    int textureDivisor = 1;  // 1: full-size images; 4: quick packs for tests
    bool verbose = false;    // timings on standard error
};

std::vector<SPackEntry> GenerateMedia(const SMediaOptions& options);

// A top-down relief map of the canyon, lit like the light pages, with the
// camera's flight path drawn in; PNG bytes.
std::vector<uint8_t> RenderRelief(const SMediaOptions& options, int size);
}
