// Projection and camera for each frame: the camera rides a rig of the camera
// sequence (classic) or chases the camera pterodactyl's rig from a wandering
// point (chase); the sound listener follows the eye. ProjectVertex maps world
// points to normalised screen positions with the current matrices.
#include "core/Camera.h"
#include "core/ChaseCamera.h"
#include "core/Drawer.h"
#include "core/ScreenSaver.h"
#include "sound/SoundLayer.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace
{
const double kNearPlane = 5.0;
const double kFarPlane = 35000.0;
}  // namespace

void CDrawer::SetupMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLdouble viewport[4] = {0, 0, 0, 0};
    glGetDoublev(GL_VIEWPORT, viewport);
    const double w = viewport[2];
    const double h = viewport[3] != 0.0 ? viewport[3] : 0.1;
    // The vertical angle follows the height-to-width ratio: 67.5 degrees at
    // 4:3. A viewport without width shows nothing; its projection stays the
    // identity rather than dividing by zero.
    if (w > 0.0)
        gluPerspective(90.0 * h / w, w / h, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SetupCamera();
}

void CDrawer::SetupCamera()
{
    const float rate = CameraPathRate(m_Config.m_nVelocity);
    const float t = LoopedPathTime(m_dTimeOffset + m_dFilteredTime, rate, m_CameraSeq.GetFramesCount());

    // Both modes pose every bone at the path time; the flock reads the pose.
    math::vector eye, centre, up;
    if (m_Config.m_nClassicCamera)
    {
        const int id = m_CameraSeq.GetBoneIdByName("ClassicCamera");
        m_CameraSeq.CalcBoneMatrices(t, rate);
        const math::matrix m = m_CameraSeq.GetBoneMatrix(id);
        // Looks along the rig's negative x axis, its z axis up.
        eye = math::vector(m[12], m[13], m[14]);
        centre = eye - math::vector(m[0], m[1], m[2]);
        up = math::vector(m[8], m[9], m[10]);
    }
    else
    {
        const int id = m_CameraSeq.GetBoneIdByName("PteroCamera");
        m_CameraSeq.CalcBoneMatrices(t, rate);
        const math::matrix m = m_CameraSeq.GetBoneMatrix(id);
        centre = math::vector(m[12], m[13], m[14]);
        eye = CalcChaseEye(centre, m_dFilteredTime);
        up = math::vector(0.0f, 0.0f, 1.0f);
    }
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    // The listener is process-wide: only the view that plays sound moves it,
    // so that with several monitors it is heard from the main display's eye.
    if (SaverPlaysSound(m_Config))
        _MoveListener(eye, centre - eye, up);
    m_vEye = eye;
}

// The listener stands at the eye and faces along the (unnormalised) view
// direction.
void CDrawer::_MoveListener(const math::vector& eye, const math::vector& at, const math::vector& up)
{
    const float pos[3] = {eye.x, eye.y, eye.z};
    const float dir[3] = {at.x, at.y, at.z};
    const float upv[3] = {up.x, up.y, up.z};
    sndSetListenerPos(pos, dir, upv);
}

bool CDrawer::ProjectVertex(float x, float y, float z, float* sx, float* sy, float* sz)
{
    GLdouble modelview[16], projection[16];
    GLint viewport[4] = {0, 0, 0, 0};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    // An empty viewport holds no point and has no normalised positions.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;

    GLdouble wx = 0, wy = 0, wz = 0;
    if (gluProject(x, y, z, modelview, projection, viewport, &wx, &wy, &wz) != GL_TRUE)
        return false;
    *sx = static_cast<float>(wx / viewport[2]);
    *sy = static_cast<float>(wy / viewport[3]);
    *sz = static_cast<float>(wz);
    return wx >= viewport[0] && wx < viewport[0] + viewport[2] && wy >= viewport[1] &&
           wy < viewport[1] + viewport[3] && wz >= 0.0 && wz <= 1.0;
}
