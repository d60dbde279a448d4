// OpenGL stand-in for the fuzz build. The terrain's preparation asks how many
// texture units there are (four) and which version the driver has: 1.4, so
// it keeps its vertex array in memory instead of a buffer object, and the
// fuzzer can read it back. The buffer and view calls below are linked in but
// never reached on the fuzzed paths.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

extern "C" void glGetIntegerv(GLenum name, GLint* value)
{
    if (value)
        *value = name == GL_MAX_TEXTURE_UNITS ? 4 : 0;
}

extern "C" const GLubyte* glGetString(GLenum name)
{
    return reinterpret_cast<const GLubyte*>(name == GL_VERSION ? "1.4 fuzz stand-in" : "");
}

// The terrain binds its textures to set their filtering, which asks the
// (empty) extension string first.
extern "C" void glBindTexture(GLenum, GLuint) {}
extern "C" void glTexParameterf(GLenum, GLenum, GLfloat) {}
// The share group the resources library keeps textures in deletes them when
// their last user goes; the stand-in has none to delete.
extern "C" void glDeleteTextures(GLsizei, const GLuint*) {}

// Without buffer objects none of these is called: reaching one is a fault.
extern "C" void glGenBuffers(GLsizei, GLuint*) { std::abort(); }
extern "C" void glDeleteBuffers(GLsizei, const GLuint*) { std::abort(); }
extern "C" void glBindBuffer(GLenum, GLuint) { std::abort(); }
extern "C" void glBufferData(GLenum, GLsizeiptr, const void*, GLenum) { std::abort(); }
extern "C" void* glMapBuffer(GLenum, GLenum) { std::abort(); }
extern "C" GLboolean glUnmapBuffer(GLenum) { std::abort(); }
extern "C" void glGetBufferSubData(GLenum, GLintptr, GLsizeiptr, void*) { std::abort(); }
extern "C" void glGetFloatv(GLenum, GLfloat*) { std::abort(); }
