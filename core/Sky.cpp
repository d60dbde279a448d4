// Sky cone and fog ring, in immediate mode with two texture units. The
// multitexture entry points are called by their OpenGL 1.3 names, which the
// GLVND OpenGL library exports (the ARB aliases it does not).
#include "core/Sky.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

namespace
{
constexpr double kTwoPi = 6.28318530717958647692;
constexpr float kSkyRadius = 300.0f;
constexpr float kApexAbove = 50.0f;
constexpr float kRimBelow = 50.0f;
constexpr int kSkySegments = 14;
constexpr float kRepeats = 2.0f;  // texture units from the centre to the rim
constexpr float kRingRadius = 300.0f;
constexpr float kRingBelow = 50.0f;
constexpr float kRingAbove = 80.0f;
constexpr int kRingSegments = 31;
constexpr float kFogGrey = 0.7f;
constexpr float kObjectsLift = 4.0f;  // steps of the depth buffer

// Saves the enable flags, and for drawing behind the scene also the depth
// state and range, which it sets to "at the far plane, where nothing is".
void BeginLayer(bool behindScene)
{
    if (!behindScene)
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_DEPTH_TEST);
        return;
    }
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDepthRange(1.0, 1.0);
}

// The quotient is formed in double, its fraction in single precision.
float Phase(double t, double period)
{
    float x = static_cast<float>(t / period);
    return x - std::floor(x);
}
}  // namespace

SSkyPhases SkyPhases(double t)
{
    return SSkyPhases{Phase(t, 70.0), Phase(t, 40.0), Phase(t, 32.345)};
}

void DrawSkyCone(const math::vector& eye, const SSkyPhases& phases, unsigned int sky, unsigned int cloud,
                 bool behindScene)
{
    BeginLayer(behindScene);
    glDisable(GL_FOG);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sky);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, cloud);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);

    const float p0 = phases.m_fSky;
    const float p1 = phases.m_fCloudS;
    const float p2 = phases.m_fCloudT;
    glBegin(GL_TRIANGLE_FAN);
    glColor3f(1.0f, 1.0f, 1.0f);
    glMultiTexCoord2f(GL_TEXTURE0, -p0, p0);
    glMultiTexCoord2f(GL_TEXTURE1, -p1, p2);
    glVertex3f(eye.x, eye.y, eye.z + kApexAbove);
    for (int i = 0; i <= kSkySegments; ++i)
    {
        float theta = static_cast<float>(i * kTwoPi / kSkySegments);
        float s = std::sin(theta);
        float k = std::cos(theta);
        glMultiTexCoord2f(GL_TEXTURE0, kRepeats * s - p0, kRepeats * k + p0);
        glMultiTexCoord2f(GL_TEXTURE1, kRepeats * s - p1, kRepeats * k + p2);
        glVertex3f(eye.x + kSkyRadius * s, eye.y + kSkyRadius * k, eye.z - kRimBelow);
    }
    glEnd();

    glActiveTexture(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glPopAttrib();
}

void DrawFogRing(const math::vector& eye, bool behindScene)
{
    BeginLayer(behindScene);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);

    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= kRingSegments; ++i)
    {
        float theta = static_cast<float>(i * kTwoPi / kRingSegments);
        float x = std::sin(theta) * kRingRadius + eye.x;
        float y = std::cos(theta) * kRingRadius + eye.y;
        glColor4f(kFogGrey, kFogGrey, kFogGrey, 1.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(x, y, eye.z - kRingBelow);
        glColor4f(kFogGrey, kFogGrey, kFogGrey, 0.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(x, y, eye.z + kRingAbove);
    }
    glEnd();
    glPopAttrib();
}

void BeginSceneObjects()
{
    glPolygonOffset(0.0f, -kObjectsLift);
    glEnable(GL_POLYGON_OFFSET_FILL);
}

void EndSceneObjects()
{
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(0.0f, 0.0f);
}
