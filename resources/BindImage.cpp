// BindImage: pack entry -> decoded image -> texture with its parameters.
#include "resources/BindImage.h"

#include "resources/ImageDecode.h"
#include "resources/PackReader.h"

#include <GL/gl.h>

// Decodes straight from the pack, past the cache of decoded images, so a second call for the same
// name repeats the work and makes another texture.
bool BindImage(const char* name, unsigned int* texture, bool mipmaps, int wrap)
{
    *texture = 0;
    std::unique_ptr<IData> blob = CPackReader::LoadData(name);
    if (!blob)
        return false;
    *texture = CreateImageTexture(blob->GetData(), static_cast<size_t>(blob->GetSize()), mipmaps);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The mipmap filter needs every level: GL treats a texture without them as incomplete and
    // samples as if texturing were off.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}
