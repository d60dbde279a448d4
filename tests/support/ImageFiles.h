// Writes small image files into memory for tests: PNG with libpng, JPEG with
// libjpeg, TGA by hand. Pixels are given top row first, tightly packed.
#pragma once

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace testimg
{
typedef std::vector<unsigned char> TBytes;

inline void _AppendPng(png_structp png, png_bytep data, size_t size)
{
    TBytes* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// colorType is a PNG_COLOR_TYPE_*; palette (RGB triples) and trns (alpha per
// palette entry, or one grey/RGB key) are optional.
inline TBytes Png(int width, int height, int colorType, int depth, const TBytes& pixels,
                  const TBytes& palette = {}, const TBytes& trns = {})
{
    TBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return TBytes();
    }
    png_set_write_fn(png, &out, _AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(palette.data()), (int)palette.size() / 3);
    if (!trns.empty())
    {
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, trns.data(), (int)trns.size(), nullptr);
        else
        {
            png_color_16 key = {};
            key.gray = trns[0];
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_write_info(png, info);
    size_t stride = height ? pixels.size() / height : 0;
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + y * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// channels 1 (grey) or 3 (RGB), quality 100; progressive with the standard
// progression script when asked, arithmetic-coded when asked, with the
// colour at full resolution (no chroma subsampling) when asked.
inline TBytes Jpeg(int width, int height, int channels, const TBytes& pixels, bool progressive = false,
                   bool arithmetic = false, bool fullChroma = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = channels;
    c.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (fullChroma)
        c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height)
    {
        JSAMPROW row = const_cast<unsigned char*>(pixels.data()) + c.next_scanline * width * channels;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    TBytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// An 18-byte TGA header; data (already in file order) follows.
inline TBytes Tga(int type, int width, int height, int bits, bool topFirst, const TBytes& data,
                  int mapType = 0, int mapLength = 0, int mapBits = 0)
{
    TBytes out(18 + data.size(), 0);
    out[1] = (unsigned char)mapType;
    out[2] = (unsigned char)type;
    out[5] = (unsigned char)(mapLength & 255);
    out[6] = (unsigned char)(mapLength >> 8);
    out[7] = (unsigned char)mapBits;
    out[12] = (unsigned char)(width & 255);
    out[13] = (unsigned char)(width >> 8);
    out[14] = (unsigned char)(height & 255);
    out[15] = (unsigned char)(height >> 8);
    out[16] = (unsigned char)bits;
    out[17] = (unsigned char)(topFirst ? 0x20 : 0);
    for (size_t i = 0; i < data.size(); ++i)
        out[18 + i] = data[i];
    return out;
}
}  // namespace testimg
