// Image decoding (PNG, JPEG, TGA) and the upload through SOIL, with real
// files made in memory and a real offscreen OpenGL context.
#include "resources/ImageDecode.h"

#include "support/GLTestContext.h"
#include "support/ImageFiles.h"
#include "support/ManyScanJpeg.h"
#include "support/PeakMemory.h"

#include <SOIL/SOIL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <zlib.h>

using testimg::TBytes;

namespace
{
struct SDecodeCase
{
    const char* m_pName;
    TBytes m_File;
    int m_nWidth;
    int m_nHeight;
    int m_nChannels;
    TBytes m_Pixels;  // expected, top row first
};

bool Decode(const TBytes& file, SImage& image)
{
    return DecodeImage(file.data(), file.size(), image);
}
}  // namespace

// Each format's variants decode to the expected channel count and texels,
// top row first.
TEST(ImageDecode, LosslessFormatsKeepChannelsAndRowOrder)
{
    const TBytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};  // 2x2, top row red green
    const TBytes bgrBottomFirst = {255, 0, 0, 30, 20, 10, 0, 0, 255, 0, 255, 0};
    const TBytes bgraTop = {0, 0, 255, 128, 0, 255, 0, 7};
    // RLE: one run of 3 red pixels across the row end, then one raw blue pixel.
    const TBytes rle24 = {0x82, 0, 0, 255, 0x00, 255, 0, 0};
    const TBytes rleGrey = {0x81, 9, 0x01, 1, 2};
    const SDecodeCase cases[] = {
        {"png grey", testimg::Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}), 2, 1, 1, {7, 200}},
        {"png grey alpha", testimg::Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 60}), 1, 1, 2, {50, 60}},
        {"png rgb", testimg::Png(2, 2, PNG_COLOR_TYPE_RGB, 8, rgb), 2, 2, 3, rgb},
        {"png rgba", testimg::Png(1, 2, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}), 1, 2, 4,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"png palette", testimg::Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {10, 20, 30, 40, 50, 60}), 2, 1, 3,
         {40, 50, 60, 10, 20, 30}},
        {"png palette with tRNS", testimg::Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {10, 20, 30, 40, 50, 60}, {99}),
         2, 1, 4, {10, 20, 30, 99, 40, 50, 60, 255}},
        {"png 16-bit grey", testimg::Png(1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}), 1, 1, 1, {0xAB}},
        {"tga 24 bottom first", testimg::Tga(2, 2, 2, 24, false, bgrBottomFirst), 2, 2, 3, rgb},
        {"tga 32 top first", testimg::Tga(2, 2, 1, 32, true, bgraTop), 2, 1, 4, {255, 0, 0, 128, 0, 255, 0, 7}},
        {"tga 16", testimg::Tga(2, 1, 1, 16, true, {0x00, 0x7C}), 1, 1, 3, {255, 0, 0}},
        {"tga rle 24", testimg::Tga(10, 2, 2, 24, true, rle24), 2, 2, 3,
         {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255}},
        {"tga rle grey", testimg::Tga(11, 3, 1, 8, true, rleGrey), 3, 1, 1, {9, 9, 1}},
    };
    for (const SDecodeCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        ASSERT_FALSE(c.m_File.empty());
        SImage image;
        ASSERT_TRUE(Decode(c.m_File, image));
        EXPECT_EQ(image.m_nWidth, c.m_nWidth);
        EXPECT_EQ(image.m_nHeight, c.m_nHeight);
        EXPECT_EQ(image.m_nChannels, c.m_nChannels);
        EXPECT_EQ(image.m_Pixels, c.m_Pixels);
    }
}

TEST(ImageDecode, JpegGreyAndColour)
{
    TBytes grey(16 * 8);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = (i / 16) < 4 ? 30 : 220;  // dark top half, light bottom half
    SImage image;
    ASSERT_TRUE(Decode(testimg::Jpeg(16, 8, 1, grey), image));
    EXPECT_EQ(image.m_nChannels, 1);
    EXPECT_EQ(image.m_nWidth, 16);
    EXPECT_EQ(image.m_nHeight, 8);
    EXPECT_NEAR(image.m_Pixels[0], 30, 8);
    EXPECT_NEAR(image.m_Pixels.back(), 220, 8);

    TBytes colour;
    for (int i = 0; i < 8 * 8; ++i)
        colour.insert(colour.end(), {200, 40, 40});
    ASSERT_TRUE(Decode(testimg::Jpeg(8, 8, 3, colour), image));
    EXPECT_EQ(image.m_nChannels, 3);
    EXPECT_NEAR(image.m_Pixels[0], 200, 8);
    EXPECT_NEAR(image.m_Pixels[1], 40, 8);
}

// Crafted and broken files are refused without reading outside the buffer
// (run under the sanitizer build too).
TEST(ImageDecode, RefusesCraftedAndBrokenFiles)
{
    TBytes goodPng = testimg::Png(4, 4, PNG_COLOR_TYPE_RGB, 8, TBytes(48, 77));
    TBytes goodJpeg = testimg::Jpeg(8, 8, 3, TBytes(192, 77));
    TBytes halfPng(goodPng.begin(), goodPng.begin() + goodPng.size() / 2);
    TBytes headerOnlyJpeg(goodJpeg.begin(), goodJpeg.begin() + 40);

    // An IHDR for 4x4 RGB followed by an IDAT that claims 1 GiB and ends.
    TBytes hugeIdat(goodPng.begin(), goodPng.begin() + 33);
    hugeIdat.insert(hugeIdat.end(), {0x40, 0, 0, 0, 'I', 'D', 'A', 'T', 0x78, 0x9C, 1, 2, 3});

    // Huffman tables whose code counts add up to far more than 256.
    TBytes badHuffman = goodJpeg;
    for (size_t i = 2; i + 21 < badHuffman.size(); ++i)
        if (badHuffman[i] == 0xFF && badHuffman[i + 1] == 0xC4)
        {
            for (size_t k = 0; k < 16; ++k)
                badHuffman[i + 5 + k] = 0xFF;
            break;
        }

    TBytes wideRaw(4097 * 3, 0);
    struct SCase
    {
        const char* m_pName;
        TBytes m_File;
    } cases[] = {
        {"empty", {}},
        {"garbage", {1, 2, 3}},
        {"png wider than 4096", testimg::Png(4097, 1, PNG_COLOR_TYPE_GRAY, 8, TBytes(4097, 0))},
        {"png truncated", halfPng},
        {"png idat claims 1 GiB", hugeIdat},
        {"jpeg wider than 4096", testimg::Jpeg(4097, 1, 3, wideRaw)},
        {"jpeg cut in its header", headerOnlyJpeg},
        {"jpeg huffman table too long", badHuffman},
        {"jpeg marker only", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"tga wider than 4096", testimg::Tga(2, 4097, 1, 24, true, wideRaw)},
        {"tga 32768 square", testimg::Tga(2, 32768, 32768, 32, true, TBytes(64, 1))},
        {"tga colour-mapped", testimg::Tga(1, 2, 2, 8, true, TBytes(4, 0), 1, 65535, 32)},
        {"tga rle colour-mapped", testimg::Tga(9, 2, 2, 8, true, TBytes(8, 0), 1, 256, 24)},
        {"tga zero size", testimg::Tga(2, 0, 5, 24, true, {})},
        {"tga raw truncated", testimg::Tga(2, 4, 4, 24, true, TBytes(47, 0))},
        {"tga rle truncated", testimg::Tga(10, 4, 4, 24, true, {0x8F, 1, 2})},
        {"tga map past the end", testimg::Tga(2, 1, 1, 24, true, {1, 2, 3}, 1, 100, 24)},
        {"tga odd depth", testimg::Tga(2, 1, 1, 20, true, {1, 2, 3})},
        {"tga header cut", TBytes(10, 2)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        SImage image;
        EXPECT_FALSE(Decode(c.m_File, image));
        EXPECT_TRUE(image.m_Pixels.empty());
    }
}

// The work of a progressive JPEG is bounded, not only its scan count: scans
// of one coefficient over 4096 x 4096 texels cost a block visit each, and a
// refinement of the whole band (which the decoder walks in every block) about
// five, or fourteen arithmetic-coded. Files of a few kilobytes past the bound
// are refused, those below it and the standard progression still decode.
TEST(ImageDecode, JpegWorkIsBounded)
{
    using testimg::ManyScanJpeg;
    const struct
    {
        const char* m_pName;
        TBytes m_File;
        bool m_bDecodes;
        int m_nMiddle = -1;  // the texel in the middle, when it is known
    } cases[] = {
        {"126 scans of one coefficient", ManyScanJpeg(4096, 126), false},
        {"40 scans of one coefficient", ManyScanJpeg(4096, 40), true, 128},
        {"25 refinements", ManyScanJpeg(4096, 25, testimg::kScanRefineBand), false},
        {"15 refinements", ManyScanJpeg(4096, 15, testimg::kScanRefineBand), true, 128},
        {"12 arithmetic refinements", ManyScanJpeg(4096, 12, testimg::kScanRefineBand, true, 8), false},
        {"6 arithmetic refinements", ManyScanJpeg(4096, 6, testimg::kScanRefineBand, true, 8), true},
        {"498 refinements", ManyScanJpeg(4096, 498, testimg::kScanRefineBand), false},
        {"498 arithmetic refinements", ManyScanJpeg(4096, 498, testimg::kScanRefineBand, true, 8), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        EXPECT_LT(c.m_File.size(), 60000u);
        SImage image;
        ASSERT_EQ(Decode(c.m_File, image), c.m_bDecodes);
        if (c.m_bDecodes)
        {
            EXPECT_EQ(image.m_nWidth, 4096);
            EXPECT_EQ(image.m_nChannels, 1);
            if (c.m_nMiddle >= 0)
            {
                EXPECT_EQ(image.m_Pixels[4096 * 4096 / 2], c.m_nMiddle);
            }
        }
    }
    SImage image;

    TBytes colour;
    for (int i = 0; i < 64 * 64; ++i)
        colour.insert(colour.end(), {200, 40, 40});
    for (bool arithmetic : {false, true})
    {
        ASSERT_TRUE(Decode(testimg::Jpeg(64, 64, 3, colour, true, arithmetic), image)) << arithmetic;
        EXPECT_NEAR(image.m_Pixels[0], 200, 8);
    }
}

// Headers that promise 64 MiB of texels (or a chunk of 1.1 GB) in a few
// bytes take no memory: raw texels must be in the file, a run-length packet
// gives at most 128 texels, deflate expands at most 1032 : 1 and no chunk is
// longer than the file. A run-length file that does hold a
// 4096 x 4096 RGBA image still gets its 64 MiB.
TEST(ImageDecode, MemoryFollowsTheData)
{
    TBytes png = testimg::Png(1, 1, PNG_COLOR_TYPE_RGBA, 8, TBytes(4, 9));
    for (int at : {16, 20})  // IHDR width and height, big-endian
        png[at + 2] = 0x10, png[at + 3] = 0;
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));

    // A text chunk that says it is 1.1 GB long, in a file of 70 bytes.
    TBytes text = testimg::Png(1, 1, PNG_COLOR_TYPE_GRAY, 8, TBytes(1, 9));
    const unsigned char zTxt[] = {0x46, 0, 0, 0x25, 'z', 'T', 'X', 't', 'A', 'T'};
    text.insert(text.begin() + 33, zTxt, zTxt + sizeof zTxt);

    const TBytes packet = {0xFF, 1, 2, 3, 4};  // 128 texels of one colour
    TBytes rle;
    for (int i = 0; i < 4096 * 4096 / 128; ++i)
        rle.insert(rle.end(), packet.begin(), packet.end());

    struct SCase
    {
        const char* m_pName;
        TBytes m_File;
        bool m_bDecodes;
    } cases[] = {
        {"png header of 4096 x 4096 RGBA", png, false},
        {"png chunk longer than the file", text, false},
        {"raw tga header of 4096 x 4096 RGBA", testimg::Tga(2, 4096, 4096, 32, true, {}), false},
        {"run-length tga of 4096 x 4096 RGBA cut short", testimg::Tga(10, 4096, 4096, 32, true, packet), false},
        {"run-length tga of 4096 x 4096 RGBA", testimg::Tga(10, 4096, 4096, 32, true, rle), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        SImage image;
        bool ok = false;
        const size_t growth = PeakGrowthDuring([&] { ok = Decode(c.m_File, image); });
        EXPECT_EQ(ok, c.m_bDecodes);
        if (c.m_bDecodes)
            EXPECT_GE(growth, 64u << 20);
        else
            EXPECT_LT(growth, 8u << 20);
    }
}

// The texture SOIL makes holds the texels with the image's top row at t = 0,
// also for rows whose length is not a multiple of four bytes.
TEST(ImageUpload, TexelsReachTheTexture)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    // 3x2 RGB: top row red, green, blue; bottom row white, black, grey.
    TBytes pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
    TBytes file = testimg::Png(3, 2, PNG_COLOR_TYPE_RGB, 8, pixels);
    unsigned int texture = CreateImageTexture(file.data(), file.size(), false);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    TBytes read(3 * 2 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, pixels);
    glDeleteTextures(1, &texture);

    // With mipmaps the chain is there down to 1x1.
    TBytes square = testimg::Png(4, 4, PNG_COLOR_TYPE_GRAY, 8, TBytes(16, 90));
    texture = CreateImageTexture(square.data(), square.size(), true);
    ASSERT_NE(texture, 0u);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 1);
    glDeleteTextures(1, &texture);

    TBytes broken = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(CreateImageTexture(broken.data(), broken.size(), true), 0u);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Our mipmaps are SOIL's to the byte: every level of random images of each
// channel count and of square, wide and tall power-of-two shapes, read back
// from both textures. Other sizes go through SOIL itself.
TEST(ImageUpload, MipmapsEqualSoilsOwn)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    uint32_t seed = 12345u;
    const int shapes[][2] = {{64, 64}, {128, 8}, {4, 32}, {1, 16}, {2, 2}, {1, 1}, {12, 20}, {7, 3}};
    for (int channels = 1; channels <= 4; ++channels)
        for (const auto& shape : shapes)
        {
            SCOPED_TRACE(std::to_string(shape[0]) + "x" + std::to_string(shape[1]) + "x" + std::to_string(channels));
            SImage image;
            image.m_nWidth = shape[0];
            image.m_nHeight = shape[1];
            image.m_nChannels = channels;
            image.m_Pixels.resize(static_cast<size_t>(shape[0]) * shape[1] * channels);
            for (unsigned char& b : image.m_Pixels)
                b = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 24);

            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const unsigned int soil = SOIL_create_OGL_texture(image.m_Pixels.data(), shape[0], shape[1], channels,
                                                              SOIL_CREATE_NEW_ID, SOIL_FLAG_MIPMAPS);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            const unsigned int ours = UploadImage(image, true);
            ASSERT_NE(soil, 0u);
            ASSERT_NE(ours, 0u);
            for (int level = 0;; ++level)
            {
                GLint w[2] = {0, 0}, h[2] = {0, 0};
                TBytes texels[2];
                const unsigned int textures[2] = {soil, ours};
                for (int t = 0; t < 2; ++t)
                {
                    glBindTexture(GL_TEXTURE_2D, textures[t]);
                    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w[t]);
                    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h[t]);
                    texels[t].resize(static_cast<size_t>(w[t]) * h[t] * 4);
                    glPixelStorei(GL_PACK_ALIGNMENT, 1);
                    if (w[t] > 0)
                        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels[t].data());
                }
                ASSERT_EQ(w[0], w[1]) << "level " << level;
                ASSERT_EQ(h[0], h[1]) << "level " << level;
                if (w[0] == 0)
                    break;
                EXPECT_EQ(texels[0], texels[1]) << "level " << level;
            }
            glDeleteTextures(1, &soil);
            glDeleteTextures(1, &ours);
        }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
