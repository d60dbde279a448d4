// Makes a texture (and its mipmaps) from decoded texels. The mipmaps are
// SOIL's: level L holds, for every 2^L x 2^L block of the full image (cut
// at the image's edge), the block's integer mean rounded half up,
// (sum + area / 2) / area. SOIL computes every level from the full image
// again; here the block sums are carried from level to level, which gives
// the same numbers in a fraction of the time. Images that SOIL would
// resample first (sides not powers of two, or over the size limit) go to
// SOIL itself.
#include "resources/ImageDecode.h"

#include <GL/gl.h>
#include <SOIL/SOIL.h>

#include <cstdint>
#include <memory>

namespace
{
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

GLenum Format(int channels)
{
    switch (channels)
    {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
    }
}

// Sums of 2 x 2 (or, once a side is 1, 2 x 1) groups of cells of a w x h
// grid of c-channel cells; src and dst may be the same buffer.
template <typename TIn>
void Halve(const TIn* src, int w, int h, int c, uint32_t* dst)
{
    const int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    const int dx = w > 1 ? c : 0;                     // step to the right neighbour
    const size_t dy = h > 1 ? static_cast<size_t>(w) * c : 0;  // to the one below
    for (int y = 0; y < nh; ++y)
    {
        const TIn* row = src + static_cast<size_t>(h > 1 ? 2 * y : y) * w * c;
        uint32_t* out = dst + static_cast<size_t>(y) * nw * c;
        for (int x = 0; x < nw; ++x)
        {
            const TIn* cell = row + static_cast<size_t>(w > 1 ? 2 * x : x) * c;
            for (int k = 0; k < c; ++k)
            {
                uint32_t sum = cell[k];
                if (dx)
                    sum += cell[k + dx];
                if (dy)
                    sum += cell[k + dy] + (dx ? cell[k + dy + dx] : 0u);
                out[x * c + k] = sum;
            }
        }
    }
}

// Uploads every level below level 0 down to 1 x 1 from block sums. Sides
// are powers of two, so every block's area is one too and the rounded mean
// is a shift.
void UploadMipmaps(const SImage& image, GLenum format)
{
    const int c = image.m_nChannels;
    int w = image.m_nWidth, h = image.m_nHeight;
    int shift = 0;  // log2 of the block area, the block cut at the image's edge
    const size_t first = static_cast<size_t>(w > 1 ? w / 2 : 1) * (h > 1 ? h / 2 : 1) * c;
    std::unique_ptr<uint32_t[]> sums(new uint32_t[first]);
    std::unique_ptr<unsigned char[]> level(new unsigned char[first]);
    for (int n = 1; w > 1 || h > 1; ++n)
    {
        if (n == 1)
            Halve(image.m_Pixels.data(), w, h, c, sums.get());
        else
            Halve(sums.get(), w, h, c, sums.get());
        shift += (w > 1) + (h > 1);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        const uint32_t half = (1u << shift) >> 1;
        const size_t count = static_cast<size_t>(w) * h * c;
        for (size_t i = 0; i < count; ++i)
            level[i] = static_cast<unsigned char>((sums[i] + half) >> shift);
        glTexImage2D(GL_TEXTURE_2D, n, format, w, h, 0, format, GL_UNSIGNED_BYTE, level.get());
    }
}
}  // namespace

unsigned int UploadImage(const SImage& image, bool mipmaps)
{
    // Rows are packed without padding; make the unpack state tight for the
    // upload and put it back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    unsigned int texture = 0;
    const bool ours = IsPowerOfTwo(image.m_nWidth) && IsPowerOfTwo(image.m_nHeight) &&
                      image.m_nWidth <= maxSize && image.m_nHeight <= maxSize && image.m_nChannels >= 1 &&
                      image.m_nChannels <= 4;
    if (ours)
    {
        const GLenum format = Format(image.m_nChannels);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, format, image.m_nWidth, image.m_nHeight, 0, format, GL_UNSIGNED_BYTE,
                     image.m_Pixels.data());
        if (mipmaps)
            UploadMipmaps(image, format);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    else
        texture = SOIL_create_OGL_texture(image.m_Pixels.data(), image.m_nWidth, image.m_nHeight, image.m_nChannels,
                                          SOIL_CREATE_NEW_ID, mipmaps ? SOIL_FLAG_MIPMAPS : 0);
    glPopClientAttrib();
    return texture;
}

unsigned int CreateImageTexture(const unsigned char* bytes, size_t size, bool mipmaps)
{
    SImage image;
    if (!DecodeImage(bytes, size, image))
        return 0;
    return UploadImage(image, mipmaps);
}
