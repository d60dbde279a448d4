// DrawQuad2D: one textured quad in the screen-space projection of Set2D.
#include "core/Drawer.h"

#include <GL/gl.h>
#include <cmath>

namespace
{
const float kSpriteDepth = 0.5f;
}  // namespace

// A textured quad in the screen-space projection, turned about its centre
// and stretched vertically by the aspect, so that equal width and height come
// out square on the screen. The current colour is used as it is.
void CDrawer::DrawQuad2D(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2,
                         unsigned int /*color*/, float angle, float aspect)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const float mx = (x1 + x2) / 2.0f;
    const float my = (y1 + y2) / 2.0f;
    glTranslatef(mx, my, 0.0f);
    glScalef(1.0f, aspect, 1.0f);
    glRotatef(static_cast<float>((angle * 180.0f) / M_PI), 0.0f, 0.0f, 1.0f);
    glTranslatef(-mx, -my, 0.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(s1, t1);
    glVertex3f(x1, y1, kSpriteDepth);
    glTexCoord2f(s1, t2);
    glVertex3f(x1, y2, kSpriteDepth);
    glTexCoord2f(s2, t2);
    glVertex3f(x2, y2, kSpriteDepth);
    glTexCoord2f(s2, t1);
    glVertex3f(x2, y1, kSpriteDepth);
    glEnd();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
