// PNG output through libpng.
#include "platform/offscreen/PngWriter.h"

#include <GL/gl.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

// Turns OpenGL pixels into an RGB PNG file. WriteFramebufferPng reads the current framebuffer as
// RGBA and hands it to WritePng, which drops alpha, flips the rows and lets libpng encode them.
// Both return false on failure, and a size that does not match the buffer is refused before the
// file is opened.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
    {
        // Flips vertically: with a height of 3, output row 0 comes from source row 2.
        const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];
        uint8_t* dst = &rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x)
        {
            dst[x * 3 + 0] = src[x * 4 + 0];
            dst[x * 3 + 1] = src[x * 4 + 1];
            dst[x * 3 + 2] = src[x * 4 + 2];
        }
    }
    // The vectors are built before setjmp because a libpng error jumps back there without running
    // destructors.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = &rgb[static_cast<size_t>(y) * width * 3];

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    // libpng reports errors by jumping here with a nonzero value; the partly written file is then
    // removed.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return false;
    }
    png_init_io(png, file);
    // Frames are written one per tick of a render: favour speed over size.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may be written out only at closing, so a full disk can first show here.
    return std::fclose(file) == 0;
}

bool WriteFramebufferPng(const std::string& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Rows must be packed tightly to fit the buffer. At width 3 a row is 12 bytes, which an
    // alignment of 8 would stretch to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return WritePng(path, width, height, pixels);
}
