// The camera: path rates, the chase eye, the view built from the camera
// sequence's rigs, the projection, and projecting points onto the screen.
#include "core/Camera.h"
#include "core/ChaseCamera.h"
#include "core/Drawer.h"
#include "sound/SoundLayer.h"

#include "support/Blob.h"
#include "support/GLTestContext.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// One frame, so the pose is the same at every path time (whatever the
// director's random start offset): the chased rig at (300, 200, 100), the
// classic rig at (100, 50, 30) turned a quarter about z, so that it looks
// along negative y.
const char* kRigs =
    "bones { 0 PteroCamera -1 1 ClassicCamera -1 } animation { frame 0 {"
    " 300 200 100 0 0 0  100 50 30 0 0 1.5707963 } }";

// A director on an offscreen context with a camera sequence in place.
struct SCameraFixture
{
    explicit SCameraFixture(const char* sequence, int classic = 0) : gl(160, 100)
    {
        SCONFIG config;
        config.m_nClassicCamera = classic;
        drawer.Init(&config);
        loaded = drawer.CameraSeq().Load(Blob(sequence));
    }
    // Normalised screen position of a world point; false when off screen.
    bool Project(const math::vector& p, float& sx, float& sy)
    {
        float sz = 0;
        return drawer.ProjectVertex(p.x, p.y, p.z, &sx, &sy, &sz);
    }

    CGLTestContext gl;
    CDrawer drawer;
    bool loaded = false;
};
}  // namespace

TEST(Camera, PathRateFollowsVelocity)
{
    const struct
    {
        int velocity;
        float rate;
    } cases[] = {{0, 0.8f}, {30, 2.0f}, {100, 4.8f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CameraPathRate(c.velocity), c.rate) << c.velocity;
}

TEST(Camera, ChaseEyeKeepsDistanceAndHeight)
{
    const math::vector targets[] = {{0, 0, 500}, {1000, -2000, 800}, {0, 0, 0}, {50, 50, -300}};
    for (const math::vector& target : targets)
        for (double t = 0.0; t < 400.0; t += 0.37)
        {
            const math::vector eye = CalcChaseEye(target, t);
            ASSERT_GE(eye.z, 10.0f) << "t " << t;
            // High targets never need the lift, so the distance limits show.
            if (target.z >= 300.0f)
            {
                const float d = math::length(eye - target);
                ASSERT_GE(d, 80.0f - 1e-3f) << "t " << t;
                ASSERT_LE(d, 200.0f + 1e-3f) << "t " << t;
            }
        }
    // At time 0 the wander vector is (0, 70, 0), shorter than 80: the eye
    // sits 80 behind the target along negative y.
    const math::vector eye = CalcChaseEye(math::vector(10, 20, 400), 0.0);
    EXPECT_NEAR(eye.x, 10.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 20.0f - 80.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 400.0f, 1e-4f);
}

TEST(Camera, ChaseLooksAtTheRig)
{
    SCameraFixture f(kRigs);
    ASSERT_TRUE(f.gl.Ok());
    ASSERT_TRUE(f.loaded);
    f.drawer.SetupMatrices();
    const math::vector target(300, 200, 100);
    const math::vector expected = CalcChaseEye(target, 0.0);
    // The spline of equal keys returns the key up to rounding, which depends
    // on the director's random path offset.
    EXPECT_NEAR(f.drawer.Eye().x, expected.x, 1e-2f);
    EXPECT_NEAR(f.drawer.Eye().y, expected.y, 1e-2f);
    EXPECT_NEAR(f.drawer.Eye().z, expected.z, 1e-2f);
    float sx = 0, sy = 0;
    ASSERT_TRUE(f.Project(target, sx, sy));
    EXPECT_NEAR(sx, 0.5f, 1e-4f);
    EXPECT_NEAR(sy, 0.5f, 1e-4f);
    // Up is world z: a point above the target is higher on the screen.
    ASSERT_TRUE(f.Project(target + math::vector(0, 0, 20), sx, sy));
    EXPECT_GT(sy, 0.55f);
}

TEST(Camera, ClassicRidesItsRig)
{
    SCameraFixture f(kRigs, 1);
    ASSERT_TRUE(f.gl.Ok());
    ASSERT_TRUE(f.loaded);
    f.drawer.SetupMatrices();
    EXPECT_NEAR(f.drawer.Eye().x, 100.0f, 1e-3f);
    EXPECT_NEAR(f.drawer.Eye().y, 50.0f, 1e-3f);
    EXPECT_NEAR(f.drawer.Eye().z, 30.0f, 1e-3f);
    float sx = 0, sy = 0;
    ASSERT_TRUE(f.Project(math::vector(100, -500, 30), sx, sy));
    EXPECT_NEAR(sx, 0.5f, 1e-3f);
    EXPECT_NEAR(sy, 0.5f, 1e-3f);
    ASSERT_TRUE(f.Project(math::vector(100, -500, 130), sx, sy));
    EXPECT_GT(sy, 0.55f);
    // Behind the rig nothing is seen.
    EXPECT_FALSE(f.Project(math::vector(100, 600, 30), sx, sy));
}

TEST(Camera, MissingRigsFallBackToTheOrigin)
{
    const char* other = "bones { 0 Other -1 } animation { frame 0 { 500 500 500 0 0 0 } }";
    {
        // Chase: the target is the origin.
        SCameraFixture f(other);
        ASSERT_TRUE(f.gl.Ok());
        ASSERT_TRUE(f.loaded);
        f.drawer.SetupMatrices();
        float sx = 0, sy = 0;
        ASSERT_TRUE(f.Project(math::vector(0, 0, 0), sx, sy));
        EXPECT_NEAR(sx, 0.5f, 1e-4f);
        EXPECT_NEAR(sy, 0.5f, 1e-4f);
        EXPECT_GE(f.drawer.Eye().z, 10.0f);
    }
    {
        // Classic: the eye is at the origin looking along negative x, z up.
        SCameraFixture f(other, 1);
        ASSERT_TRUE(f.gl.Ok());
        f.drawer.SetupMatrices();
        EXPECT_FLOAT_EQ(f.drawer.Eye().x, 0.0f);
        EXPECT_FLOAT_EQ(f.drawer.Eye().z, 0.0f);
        float sx = 0, sy = 0;
        ASSERT_TRUE(f.Project(math::vector(-100, 0, 0), sx, sy));
        EXPECT_NEAR(sx, 0.5f, 1e-4f);
        EXPECT_NEAR(sy, 0.5f, 1e-4f);
        ASSERT_TRUE(f.Project(math::vector(-100, 0, 10), sx, sy));
        EXPECT_GT(sy, 0.5f);
    }
}

TEST(Camera, ProjectionFollowsTheViewport)
{
    SCameraFixture f(kRigs);
    ASSERT_TRUE(f.gl.Ok());
    struct
    {
        int w, h;
        double fovy;  // degrees
    } cases[] = {{160, 120, 67.5}, {160, 100, 56.25}, {160, 0, 90.0 * 0.1 / 160.0}};
    for (const auto& c : cases)
    {
        glViewport(0, 0, c.w, c.h);
        f.drawer.SetupMatrices();
        GLdouble p[16];
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        const double h = c.h ? c.h : 0.1;
        const double cot = 1.0 / std::tan(c.fovy / 2.0 * M_PI / 180.0);
        for (double e : p)
            EXPECT_TRUE(std::isfinite(e)) << c.w << "x" << c.h;
        EXPECT_NEAR(p[5] / cot, 1.0, 1e-5) << c.w << "x" << c.h;
        EXPECT_NEAR(p[0] / (cot / (c.w / h)), 1.0, 1e-5) << c.w << "x" << c.h;
    }
}

TEST(Camera, ProjectVertexEdges)
{
    CGLTestContext gl(64, 32);
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    // World x, y are window pixels; z = 1 is depth 0, z = -1 depth 1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    struct
    {
        float x, y, z;
        bool inside;
        float sx, sy;
    } cases[] = {
        {0, 0, 0, true, 0, 0},          {32, 16, 0, true, 0.5f, 0.5f}, {63.9f, 31.9f, 0, true, 63.9f / 64, 31.9f / 32},
        {64, 16, 0, false, 1, 0.5f},    {32, 32, 0, false, 0.5f, 1},   {-0.1f, 16, 0, false, -0.1f / 64, 0.5f},
        {32, 16, 1, true, 0.5f, 0.5f},  {32, 16, -1, true, 0.5f, 0.5f}, {32, 16, 1.5f, false, 0.5f, 0.5f},
        {32, 16, -1.5f, false, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        float sx = -7, sy = -7, sz = -7;
        EXPECT_EQ(drawer.ProjectVertex(c.x, c.y, c.z, &sx, &sy, &sz), c.inside) << c.x << " " << c.y << " " << c.z;
        // The outputs are written whether or not the point is inside.
        EXPECT_NEAR(sx, c.sx, 1e-5f);
        EXPECT_NEAR(sy, c.sy, 1e-5f);
        EXPECT_NEAR(sz, (1.0f - c.z) / 2.0f, 1e-5f);
    }

    // Perspective: behind the eye and beyond the far plane are off screen.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 2, 5, 35000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float sx, sy, sz;
    EXPECT_TRUE(drawer.ProjectVertex(0, 0, -100, &sx, &sy, &sz));
    EXPECT_FALSE(drawer.ProjectVertex(0, 0, 100, &sx, &sy, &sz));
    EXPECT_FALSE(drawer.ProjectVertex(0, 0, -36000, &sx, &sy, &sz));
    EXPECT_FALSE(drawer.ProjectVertex(0, 0, -1, &sx, &sy, &sz));

    // An empty viewport holds nothing and leaves the outputs alone.
    glViewport(0, 0, 0, 0);
    sx = -7;
    EXPECT_FALSE(drawer.ProjectVertex(0, 0, -100, &sx, &sy, &sz));
    EXPECT_FLOAT_EQ(sx, -7.0f);
}

TEST(Camera, ListenerFollowsTheEye)
{
    SCameraFixture f(kRigs);
    ASSERT_TRUE(f.gl.Ok());
    ASSERT_TRUE(f.loaded);
    // OpenAL Soft's null backend gives a device without sound hardware; it
    // is chosen before the library's first call in this process.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(sndInit());
    f.drawer.SetupMatrices();
    ALfloat pos[3] = {0, 0, 0}, orientation[6] = {0, 0, 0, 0, 0, 0};
    alGetListenerfv(AL_POSITION, pos);
    alGetListenerfv(AL_ORIENTATION, orientation);
    sndDone();

    const math::vector eye = f.drawer.Eye();
    const math::vector at = math::vector(300, 200, 100) - eye;  // towards the chased rig, not normalised
    const float expected[9] = {eye.x, eye.y, eye.z, at.x, at.y, at.z, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(pos[i], expected[i], 1e-3f) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(orientation[i], expected[3 + i], 1e-3f) << i;
}
