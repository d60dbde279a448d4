// Counting live OpenGL objects by name.
#include "host/GLObjects.h"

#include <GL/gl.h>

// Counts objects by generating one probe name and asking about each name from 1 up to just below
// it; a probe of 5 checks 1 to 4. The probe is deleted again, and names generated but never bound
// do not count.
extern "C" void glGenBuffers(GLsizei n, GLuint* buffers);
extern "C" void glDeleteBuffers(GLsizei n, const GLuint* buffers);
extern "C" GLboolean glIsBuffer(GLuint buffer);

namespace
{
template <typename TGen, typename TDelete, typename TIs>
int LiveNames(TGen gen, TDelete del, TIs is)
{
    GLuint probe = 0;
    gen(1, &probe);
    int live = 0;
    for (GLuint name = 1; name < probe; ++name)
        live += is(name) == GL_TRUE;
    del(1, &probe);
    return live;
}
}  // namespace

int LiveTextures()
{
    return LiveNames(glGenTextures, glDeleteTextures, glIsTexture);
}

int LiveBuffers()
{
    return LiveNames(glGenBuffers, glDeleteBuffers, glIsBuffer);
}
