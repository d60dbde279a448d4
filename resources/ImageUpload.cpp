// Hands decoded texels to SOIL, which makes the texture (and its mipmaps).
// SOIL's own decoders never see a file.
#include "resources/ImageDecode.h"

#include <GL/gl.h>
#include <SOIL/SOIL.h>

unsigned int CreateImageTexture(const unsigned char* bytes, size_t size, bool mipmaps)
{
    SImage image;
    if (!DecodeImage(bytes, size, image))
        return 0;
    // Rows are packed without padding; SOIL uploads with the current unpack
    // state, so make it tight for the call and put it back afterwards.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    unsigned int texture = SOIL_create_OGL_texture(image.m_Pixels.data(), image.m_nWidth, image.m_nHeight,
                                                   image.m_nChannels, SOIL_CREATE_NEW_ID,
                                                   mipmaps ? SOIL_FLAG_MIPMAPS : 0);
    glPopClientAttrib();
    return texture;
}
