// TGA decoding of our own: true-colour (15/16, 24 and 32 bits) and 8-bit
// grey images, raw or run-length encoded. Colour-mapped images are refused.
// Every read is checked against the end of the buffer.
#include "resources/ImageDecode.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr size_t kHeaderSize = 18;

struct STgaReader
{
    const unsigned char* m_pBytes;
    size_t m_nSize;
    size_t m_nPos;

    bool Take(size_t count, const unsigned char** out)
    {
        if (count > m_nSize - m_nPos)
            return false;
        *out = m_pBytes + m_nPos;
        m_nPos += count;
        return true;
    }
};

// One file pixel (BGR(A), little-endian 16-bit, or grey) to RGB(A)/grey.
void ConvertPixel(const unsigned char* in, int fileBytes, unsigned char* out)
{
    switch (fileBytes)
    {
    case 1:
        out[0] = in[0];
        break;
    case 2:
    {
        unsigned v = in[0] | (in[1] << 8);
        out[0] = static_cast<unsigned char>(((v >> 10) & 31) * 255 / 31);
        out[1] = static_cast<unsigned char>(((v >> 5) & 31) * 255 / 31);
        out[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
        break;
    }
    case 3:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        break;
    default:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    }
}
}  // namespace

bool DecodeTga(const unsigned char* bytes, size_t size, SImage& image)
{
    image = SImage();
    if (!bytes || size < kHeaderSize)
        return false;
    const unsigned char* h = bytes;
    int idLength = h[0];
    int mapType = h[1];
    int type = h[2];
    int mapLength = h[5] | (h[6] << 8);
    int mapBits = h[7];
    int width = h[12] | (h[13] << 8);
    int height = h[14] | (h[15] << 8);
    int bits = h[16];
    bool topFirst = (h[17] & 0x20) != 0;

    bool rle = type == 10 || type == 11;
    bool grey = type == 3 || type == 11;
    bool trueColour = type == 2 || type == 10;
    if (!grey && !trueColour)
        return false;  // colour-mapped, empty or unknown types
    if (mapType > 1 || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    int fileBytes = 0;
    int channels = 0;
    if (grey && bits == 8)
        fileBytes = 1, channels = 1;
    else if (trueColour && (bits == 15 || bits == 16))
        fileBytes = 2, channels = 3;
    else if (trueColour && bits == 24)
        fileBytes = 3, channels = 3;
    else if (trueColour && bits == 32)
        fileBytes = 4, channels = 4;
    else
        return false;

    STgaReader reader = {bytes, size, kHeaderSize};
    const unsigned char* skipped = nullptr;
    size_t mapBytes = mapType == 1 ? static_cast<size_t>(mapLength) * ((mapBits + 7) / 8) : 0;
    if (!reader.Take(idLength, &skipped) || !reader.Take(mapBytes, &skipped))
        return false;

    // Memory only for what the data can hold: raw texels must all be in the
    // file, and a run-length packet of 1 + fileBytes bytes gives at most 128.
    size_t count = static_cast<size_t>(width) * height;
    const size_t left = size - reader.m_nPos;
    if (count > (rle ? left / (1 + fileBytes) * 128 : left / fileBytes))
        return false;
    std::vector<unsigned char> pixels(count * channels);
    const unsigned char* in = nullptr;
    if (!rle)
    {
        if (!reader.Take(count * fileBytes, &in))
            return false;
        for (size_t i = 0; i < count; ++i)
            ConvertPixel(in + i * fileBytes, fileBytes, &pixels[i * channels]);
    }
    else
    {
        // Packets may run across rows; a packet running past the last pixel
        // is cut off there.
        size_t done = 0;
        while (done < count)
        {
            const unsigned char* packet = nullptr;
            if (!reader.Take(1, &packet))
                return false;
            size_t run = (packet[0] & 0x7F) + 1;
            if (run > count - done)
                run = count - done;
            if (packet[0] & 0x80)
            {
                if (!reader.Take(fileBytes, &in))
                    return false;
                for (size_t i = 0; i < run; ++i)
                    ConvertPixel(in, fileBytes, &pixels[(done + i) * channels]);
            }
            else
            {
                if (!reader.Take(run * fileBytes, &in))
                    return false;
                for (size_t i = 0; i < run; ++i)
                    ConvertPixel(in + i * fileBytes, fileBytes, &pixels[(done + i) * channels]);
            }
            done += run;
        }
    }

    // Files stored bottom row first are turned over so the top row comes first.
    size_t stride = static_cast<size_t>(width) * channels;
    if (!topFirst)
    {
        std::vector<unsigned char> row(stride);
        for (int y = 0; y < height / 2; ++y)
        {
            unsigned char* a = &pixels[y * stride];
            unsigned char* b = &pixels[(height - 1 - y) * stride];
            std::memcpy(row.data(), a, stride);
            std::memcpy(a, b, stride);
            std::memcpy(b, row.data(), stride);
        }
    }
    image.m_nWidth = width;
    image.m_nHeight = height;
    image.m_nChannels = channels;
    image.m_Pixels.swap(pixels);
    return true;
}
