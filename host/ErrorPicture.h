// The error picture that the program carries itself, for when the pack
// cannot give its own: a short message in the built-in font on dark red.
#pragma once

#include <cstdint>
#include <vector>

// The picture's RGBA pixels, rows top first.
const int kErrorPictureWidth = 256;
const int kErrorPictureHeight = 128;
std::vector<uint8_t> ErrorPicturePixels();

// A texture of the picture in the current OpenGL context (0 on failure).
unsigned int MakeErrorPictureTexture();
