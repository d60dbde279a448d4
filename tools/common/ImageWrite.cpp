// stb_image_write into growable buffers (grey JPEG through libjpeg). PNG data is deflated by zlib at
// its best level rather than by stb's own small compressor: the files come
// out much smaller, and so cheaper to decrypt and inflate at every load.
#include "tools/common/ImageWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <zlib.h>

namespace
{
unsigned char* ZlibCompress(unsigned char* data, int size, int* outSize, int)
{
    uLongf bound = compressBound(static_cast<uLong>(size));
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bound));
    if (!out || compress2(out, &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK)
    {
        std::free(out);
        return nullptr;
    }
    *outSize = static_cast<int>(bound);
    return out;
}
}  // namespace

#define STBIW_ZLIB_COMPRESS ZlibCompress

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gen
{
namespace
{
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

uint8_t ToByte(double v)
{
    return static_cast<uint8_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0));
}
}

void SImage::Set(int x, int y, double r, double g, double b, double a)
{
    uint8_t* p = At(x, y);
    if (channels == 1)
    {
        p[0] = ToByte(r);
        return;
    }
    p[0] = ToByte(r);
    p[1] = ToByte(g);
    p[2] = ToByte(b);
    if (channels == 4)
        p[3] = ToByte(a);
}

std::vector<uint8_t> EncodePng(const SImage& img)
{
    std::vector<uint8_t> out;
    stbi_write_png_to_func(Append, &out, img.width, img.height, img.channels, img.pixels.data(), img.width * img.channels);
    return out;
}

namespace
{
// stb writes every JPEG with three components; a grey image is written
// with libjpeg as one, so that it decodes (and is kept as a texture) with
// one byte a texel.
std::vector<uint8_t> EncodeGreyJpeg(const SImage& img, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(img.width);
    info.image_height = static_cast<JDIMENSION>(img.height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < img.height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&img.pixels[static_cast<size_t>(y) * img.width]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}
}  // namespace

std::vector<uint8_t> EncodeJpeg(const SImage& img, int quality)
{
    if (img.channels == 1)
        return EncodeGreyJpeg(img, quality);
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(Append, &out, img.width, img.height, img.channels, img.pixels.data(), quality);
    return out;
}

std::vector<uint8_t> EncodeTga(const SImage& img)
{
    std::vector<uint8_t> out;
    // Uncompressed: every TGA reader takes it.
    stbi_write_tga_with_rle = 0;
    stbi_write_tga_to_func(Append, &out, img.width, img.height, img.channels, img.pixels.data());
    return out;
}
}
