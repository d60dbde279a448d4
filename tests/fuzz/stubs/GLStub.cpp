// OpenGL stand-in for the fuzz build: the terrain's preparation asks how many
// texture units there are; the answer is that of a driver with four.
#include <GL/gl.h>

extern "C" void glGetIntegerv(GLenum name, GLint* value)
{
    if (value)
        *value = name == GL_MAX_TEXTURE_UNITS ? 4 : 0;
}
