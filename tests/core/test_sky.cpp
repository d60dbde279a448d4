// The sky cone's two scrolling layers and the fog ring, drawn with a real
// offscreen OpenGL context and read back; Set2D/Restore3D on the matrix stacks.
#include "core/Drawer.h"
#include "core/Sky.h"

#include "support/GLTestContext.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// A 2x2 texture with nearest filtering, rows given t = 0 first.
GLuint MakeTexture(const unsigned char (&rgba)[16])
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

float Frac(float x)
{
    return x - std::floor(x);
}

// Texel index 0 or 1 along one axis; -1 when too close to a texel edge for a
// pixel sample to be sure.
int Half(float coord)
{
    float f = Frac(coord) * 2.0f;
    float inside = f - std::floor(f);
    if (inside < 0.15f || inside > 0.85f)
        return -1;
    return static_cast<int>(f);
}

const uint8_t* Pixel(const std::vector<uint8_t>& p, int x, int y)
{
    return CGLTestContext::At(p, 64, x, y);
}
}  // namespace

TEST(Sky, PhasesReturnToZeroWithTheirPeriods)
{
    struct SCase
    {
        double m_dTime;
        float m_fSky, m_fCloudS, m_fCloudT;
    } cases[] = {
        {0.0, 0.0f, 0.0f, 0.0f},
        {35.0, 0.5f, 0.875f, Frac((float)(35.0 / 32.345))},
        {70.0, 0.0f, 0.75f, Frac((float)(70.0 / 32.345))},
        {40.0, Frac((float)(40.0 / 70.0)), 0.0f, Frac((float)(40.0 / 32.345))},
        {32.345, Frac((float)(32.345 / 70.0)), Frac((float)(32.345 / 40.0)), 0.0f},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_dTime);
        SSkyPhases p = SkyPhases(c.m_dTime);
        EXPECT_FLOAT_EQ(p.m_fSky, c.m_fSky);
        EXPECT_FLOAT_EQ(p.m_fCloudS, c.m_fCloudS);
        EXPECT_FLOAT_EQ(p.m_fCloudT, c.m_fCloudT);
    }
}

// Seen from straight above with an orthographic view, a point (x, y) of the
// cone shows the sky texel at (x/150 - p0, y/150 + p0), overlaid by the cloud
// texel at (x/150 - p1, y/150 + p2) where that one is opaque.
TEST(Sky, LayersLandWhereThePhasesPutThem)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    const unsigned char skyTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const unsigned char cloudTexels[16] = {0, 0, 0, 255, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0};
    GLuint sky = MakeTexture(skyTexels);
    GLuint cloud = MakeTexture(cloudTexels);
    const math::vector eye(1000.0f, -2000.0f, 50.0f);  // the cone follows the eye

    for (double time : {0.0, 17.5, 100.0, 1234.5})
    {
        SCOPED_TRACE(time);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(eye.x - 300, eye.x + 300, eye.y - 300, eye.y + 300, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SSkyPhases p = SkyPhases(time);
        DrawSkyCone(eye, p, sky, cloud);
        std::vector<uint8_t> pixels = gl.ReadPixels();

        int covered = 0, bare = 0;
        for (int py = 0; py < 64; py += 2)
            for (int px = 0; px < 64; px += 2)
            {
                float x = (px + 0.5f) * 600.0f / 64.0f - 300.0f;
                float y = (py + 0.5f) * 600.0f / 64.0f - 300.0f;
                if (x * x + y * y > 250.0f * 250.0f)
                    continue;
                int s0 = Half(x / 150.0f - p.m_fSky), t0 = Half(y / 150.0f + p.m_fSky);
                int s1 = Half(x / 150.0f - p.m_fCloudS), t1 = Half(y / 150.0f + p.m_fCloudT);
                if (s0 < 0 || t0 < 0 || s1 < 0 || t1 < 0)
                    continue;
                bool cloudy = s1 == 0 && t1 == 0;
                const unsigned char* expected = cloudy ? cloudTexels : &skyTexels[(t0 * 2 + s0) * 4];
                const uint8_t* got = Pixel(pixels, px, py);
                ASSERT_EQ(got[0], expected[0]) << px << "," << py;
                ASSERT_EQ(got[1], expected[1]) << px << "," << py;
                ASSERT_EQ(got[2], expected[2]) << px << "," << py;
                ++(cloudy ? covered : bare);
            }
        EXPECT_GT(covered, 10);
        EXPECT_GT(bare, 40);
    }

    // Left for later drawing: unit 0 active, both layers bound, both units
    // off, unit 1 laying its layer over by alpha, the enable flags restored.
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((GLuint)value, sky);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((GLuint)value, cloud);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_DECAL);
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &sky);
    glDeleteTextures(1, &cloud);
}

// Looking level along +x, the ring is grey at its bottom edge (about 5 rows
// below the horizon), fades towards its top edge (about 9 rows above) and is
// not there above or below.
TEST(Sky, FogRingIsGreyAtTheHorizon)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    const math::vector eye(-500.0f, 300.0f, 120.0f);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, 1.0, 5.0, 35000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, eye.x + 1, eye.y, eye.z, 0, 0, 1);
    DrawFogRing(eye);
    std::vector<uint8_t> pixels = gl.ReadPixels();

    struct SRow
    {
        int m_nRow;
        float m_fAlpha;  // share of the grey over the blue background
    } rows[] = {{24, 0.0f}, {27, 0.94f}, {32, 0.58f}, {44, 0.0f}, {60, 0.0f}};
    for (const SRow& r : rows)
    {
        SCOPED_TRACE(r.m_nRow);
        const uint8_t* p = Pixel(pixels, 32, r.m_nRow);
        EXPECT_NEAR(p[0], r.m_fAlpha * 0.7f * 255.0f, 12.0f);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_NEAR(p[2], r.m_fAlpha * 0.7f * 255.0f + (1.0f - r.m_fAlpha) * 255.0f, 12.0f);
    }

    // Handed on: the blend function, blending and texturing as they were,
    // depth testing still on, and the top edge's colour current.
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.7f);
    EXPECT_FLOAT_EQ(colour[3], 0.0f);
}

TEST(Drawer, Set2DAndRestore3DLeaveBothStacksAsFound)
{
    CGLTestContext gl(200, 100);
    ASSERT_TRUE(gl.Ok());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glPushMatrix();
    gluPerspective(60.0, 2.0, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);  // Set2D must not care which stack is current

    GLfloat projection[16], modelview[16];
    GLint projectionDepth = 0, modelviewDepth = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelviewDepth);

    CDrawer drawer;
    drawer.Set2D();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // (0, 0) and (1, 1) are the corners of the viewport whatever its aspect.
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_TRUE(gluProject(1, 1, 0, mv, pr, viewport, &wx, &wy, &wz));
    EXPECT_NEAR(wx, 200, 1e-6);
    EXPECT_NEAR(wy, 100, 1e-6);
    drawer.Restore3D();

    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat after[16];
    GLint depth = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    EXPECT_EQ(0, std::memcmp(after, projection, sizeof after));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(0, std::memcmp(after, modelview, sizeof after));
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, modelviewDepth);
}
