// Painting the built-in error picture and making its texture.
#include "host/ErrorPicture.h"

#include "host/BitmapFont.h"

#include <GL/gl.h>
#include <string>

// Paints a fixed message into a pixel buffer in memory and uploads it as an OpenGL texture, so the
// picture needs no image file. ErrorPicturePixels makes no OpenGL call of its own;
// MakeErrorPictureTexture takes its pixels and needs a current context. The caller owns the
// returned texture name and has to delete it.
std::vector<uint8_t> ErrorPicturePixels()
{
    const uint8_t background[4] = {110, 18, 18, 255};
    const uint8_t border[4] = {230, 190, 120, 255};
    const uint8_t white[4] = {255, 255, 255, 255};
    std::vector<uint8_t> rgba(static_cast<size_t>(kErrorPictureWidth) * kErrorPictureHeight * 4);
    for (int y = 0; y < kErrorPictureHeight; ++y)
        for (int x = 0; x < kErrorPictureWidth; ++x)
        {
            // The frame is three pixels wide: columns 0 to 2 and 253 to 255, rows 0 to 2 and 125
            // to 127.
            const bool edge = x < 3 || y < 3 || x >= kErrorPictureWidth - 3 || y >= kErrorPictureHeight - 3;
            const uint8_t* c = edge ? border : background;
            for (int i = 0; i < 4; ++i)
                rgba[(static_cast<size_t>(y) * kErrorPictureWidth + x) * 4 + i] = c[i];
        }
    const char* lines[] = {"KESTRUNE", "", "THE MEDIA PACK", "IS MISSING OR BROKEN.", "", "SEE THE MESSAGE",
                           "ON STANDARD ERROR."};
    int y = 14;
    for (const char* line : lines)
    {
        // This compares pointers, not text: the first entry is the title, at double size and in
        // the border colour.
        const int scale = line == lines[0] ? 2 : 1;
        const std::string text(line);
        // Centres the scaled line: a text 40 font pixels wide at scale 2 covers 80, so it starts
        // at (256 - 80) / 2 = 88.
        const int x = (kErrorPictureWidth - font::TextWidth(text) * scale) / 2;
        font::PaintText(rgba, kErrorPictureWidth, kErrorPictureHeight, text, x, y, scale,
                        scale == 2 ? border : white);
        y += (font::kGlyphHeight + 5) * scale;
    }
    return rgba;
}

unsigned int MakeErrorPictureTexture()
{
    const std::vector<uint8_t> rgba = ErrorPicturePixels();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (!texture)
        return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is uploaded, and the default minifying filter expects mipmaps, without which
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kErrorPictureWidth, kErrorPictureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}
