// Encodes images into memory (PNG, JPEG, TGA) with stb's image writer.
// Pixels are 8-bit, rows top first, channels interleaved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gen
{
struct SImage
{
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
    SImage() = default;
    SImage(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, 0) {}
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
    // Stores a colour given as 0..1 floats (clamped).
    void Set(int x, int y, double r, double g, double b, double a = 1.0);
};

std::vector<uint8_t> EncodePng(const SImage& img);
std::vector<uint8_t> EncodeJpeg(const SImage& img, int quality = 92);
std::vector<uint8_t> EncodeTga(const SImage& img);
}
