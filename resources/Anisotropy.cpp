// The anisotropy wanted, and setting it on the bound texture where the
// driver's extension string offers it.
#include "resources/Anisotropy.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Whether the current context's extension string lists name as a whole word.
bool HasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t n = std::strlen(name);
    for (const char* p = list; p && (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0))
            return true;
    return false;
}
}  // namespace

float AnisotropyWanted(const char* renderer)
{
    const float fallback = renderer && std::strstr(renderer, "llvmpipe") ? 1.0f : kDefaultAnisotropy;
    const char* value = std::getenv("KESTRUNE_ANISOTROPY");
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const double a = std::strtod(value, &end);
    return *end == 0 && a >= 1.0 && a <= 64.0 ? static_cast<float>(a) : fallback;
}

void SetAnisotropy(float wanted)
{
    if (wanted <= 1.0f || !HasExtension("GL_EXT_texture_filter_anisotropic"))
        return;
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, wanted < most ? wanted : most);
}
