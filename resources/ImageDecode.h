// Image decoding from memory into 8-bit texels, rows top first. Each decoder
// keeps the file's channel count (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA),
// refuses images wider or higher than kMaxImageSide, never reads outside the
// bytes it is given and reports nothing: false means "not decodable".
#pragma once

#include <cstddef>
#include <vector>

constexpr int kMaxImageSide = 4096;

struct SImage
{
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nChannels = 0;
    std::vector<unsigned char> m_Pixels;  // m_nWidth * m_nChannels bytes a row, no padding
};

bool DecodePng(const unsigned char* bytes, size_t size, SImage& image);
bool DecodeJpeg(const unsigned char* bytes, size_t size, SImage& image);
bool DecodeTga(const unsigned char* bytes, size_t size, SImage& image);

// Picks the decoder by content: the PNG signature, the JPEG start marker,
// otherwise TGA (which has no signature).
bool DecodeImage(const unsigned char* bytes, size_t size, SImage& image);

// A new texture from decoded texels, with SOIL's mipmaps when asked; 0 when
// SOIL refuses the image.
unsigned int UploadImage(const SImage& image, bool mipmaps);
// Decodes and uploads a new texture; 0 when the image cannot be decoded.
unsigned int CreateImageTexture(const unsigned char* bytes, size_t size, bool mipmaps);
