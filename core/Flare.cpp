// The lens flare: the sun, a fixed direction up and towards negative x and y,
// is projected onto the screen; a ray test against the terrain fades the
// flare in or out; 21 additive sprites are laid along the line from the sun
// through the screen centre.
#include "core/Drawer.h"
#include "core/Flare.h"

#include <GL/gl.h>
#include <cmath>

namespace
{
const math::vector kSunOffset(-5000.0f, -5000.0f, 5000.0f);
const math::vector kSunDirection(-0.5f, -0.5f, 0.5f);
const double kRotationFactor = 3.14;
}  // namespace

void CDrawer::DrawFlare()
{
    const math::vector eye = m_vEye;
    const math::vector sun = eye + kSunOffset;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    const bool inView = ProjectVertex(sun.x, sun.y, sun.z, &sx, &sy, &sz);
    // The terrain is asked only when the sun is on the screen.
    const bool seen = inView && !m_Terrain.TraceRay(eye, kSunDirection);
    m_fFlareVisibility = StepFlareVisibility(m_fFlareVisibility, seen, m_dFilteredFrameTime);
    // Out of view the sprites would be drawn at intensity 0, which adds
    // nothing to the picture, so they are skipped.
    if (m_fFlareVisibility == 0.0f || !inView)
        return;

    const float intensity = FlareEdgeAttenuation(sx, sy) * m_fFlareVisibility;
    const float dx = (0.5f - sx) * 2.0f;
    const float dy = (0.5f - sy) * 2.0f;

    Set2D();
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    for (const SFlareElement& e : FlareArray)
    {
        const float cx = sx + e.m_fPosition * dx;
        const float cy = sy + e.m_fPosition * dy;
        const float angle = e.m_bRotate ? static_cast<float>(-(sx + sy) * kRotationFactor) : 0.0f;
        glBindTexture(GL_TEXTURE_2D, m_nFlareTextures[e.m_nTextureIndex]);
        // Bytes scaled by 1/256, dimmed by the intensity.
        const float r = static_cast<float>((e.m_nColor >> 16) & 0xFFu);
        const float g = static_cast<float>((e.m_nColor >> 8) & 0xFFu);
        const float b = static_cast<float>(e.m_nColor & 0xFFu);
        glColor3f(r * intensity / 256.0f, g * intensity / 256.0f, b * intensity / 256.0f);
        const float h = e.m_fSize;
        DrawQuad2D(cx - h, cy - h, cx + h, cy + h, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, angle, m_fAspect);
    }
    glPopAttrib();
    Restore3D();
}
