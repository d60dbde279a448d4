// A small built-in 5 x 7 pixel font for text that the host draws itself: the
// -fps overlay and the built-in error picture. Upper-case letters, digits and
// a little punctuation; lower case is drawn as upper case, anything else as
// a blank.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace font
{
const int kGlyphWidth = 5;
const int kGlyphHeight = 7;
const int kAdvance = 6;  // glyph width plus one column of space

// Whether the pixel (x, y) of the character's glyph is set; y = 0 is the top row.
bool GlyphPixel(char c, int x, int y);
// The width in font pixels of a line of text.
inline int TextWidth(const std::string& text)
{
    return text.empty() ? 0 : static_cast<int>(text.size()) * kAdvance - 1;
}

// Draws the text with OpenGL, one quad per set pixel, each pixel scale
// units wide, the top-left corner at (x, y) of a projection whose y grows
// downward. The caller sets the colour and the matrices.
void DrawText(const std::string& text, float x, float y, float scale);

// Paints the text into an RGBA image (rows top first) at the pixel (x, y),
// each font pixel a scale x scale square.
void PaintText(std::vector<uint8_t>& rgba, int width, int height, const std::string& text, int x, int y,
               int scale, const uint8_t color[4]);
}  // namespace font
