// Stand-in for the camera until the recorded camera path drives it: the
// projection of the scene and the chase camera around the origin, which is
// where the path's target sits when the recording has none. The sound
// listener is not moved.
#include "core/Drawer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

void CDrawer::SetupMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLdouble viewport[4] = {0, 0, 0, 0};
    glGetDoublev(GL_VIEWPORT, viewport);
    double w = viewport[2] > 0 ? viewport[2] : 0.1;
    double h = viewport[3] > 0 ? viewport[3] : 0.1;
    gluPerspective(90.0 * h / w, w / h, 5.0, 35000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    // A slowly wandering point 80 to 200 units from the target, never
    // lower than 10.
    const double f = m_dFilteredTime;
    const math::vector target(0.0f, 0.0f, 0.0f);
    const math::vector wander(static_cast<float>(70.0 * std::sin(0.15 * f)),
                              static_cast<float>(70.0 * std::cos(0.25 * f)),
                              static_cast<float>(70.0 * std::sin(0.2 * f)));
    math::vector d = target - (target - wander);
    float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d.normalize();
    float r = dist < 80.0f ? 80.0f : (dist > 200.0f ? 200.0f : dist);
    math::vector eye = target - r * d;
    if (eye.z < 10.0f)
        eye.z = 10.0f;
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0, 0.0, 1.0);
    m_vEye = eye;
}
