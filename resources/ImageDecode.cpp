// Chooses the image decoder from the first bytes of the file.
#include "resources/ImageDecode.h"

// Routes the bytes to one decoder by how they begin, clearing the image first so that empty input
// leaves no old texels in it.
bool DecodeImage(const unsigned char* bytes, size_t size, SImage& image)
{
    image = SImage();
    if (!bytes || size == 0)
        return false;
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bool png = size >= 8;
    for (size_t i = 0; png && i < 8; ++i)
        png = bytes[i] == kPngSignature[i];
    // The choice is final: a damaged PNG is not tried as another format.
    if (png)
        return DecodePng(bytes, size, image);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return DecodeJpeg(bytes, size, image);
    return DecodeTga(bytes, size, image);
}
