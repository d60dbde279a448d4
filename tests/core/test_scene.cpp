// The frame's composition with real packs and pixels read back: the error
// picture while the scene is not initialised, and the sky, the fog ring and
// the state they hand on once it is.
#include "core/Drawer.h"

#include "ImagePacks.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

namespace
{
class Scene : public ::testing::Test
{
protected:
    void TearDown() override { CPackReader::Init(ScenePackPath()); }
};

// r < 0 stands for "lit": anything but black.
bool IsColour(const uint8_t* p, int r, int g, int b)
{
    if (r < 0)
        return p[0] + p[1] + p[2] > 150;
    return std::abs(p[0] - r) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[2] - b) <= 24;
}
}  // namespace

// A scene that fails to load shows black everywhere but x 0.2-0.8, y 0.3-0.7
// of the viewport, whatever its aspect: the picture with its first row at
// the top, or a white rectangle when the pack has no picture. The pack is
// asked again every frame until it has one.
TEST_F(Scene, ErrorPictureFillsItsRectangleOnBlack)
{
    CGLTestContext gl(100, 50);
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    auto without = scenepack::Open({{"textures/sky.png", scenepack::PlainPng(0, 0, 255)}});
    ASSERT_TRUE(without);
    SCONFIG config;
    EXPECT_FALSE(drawer.Init(&config));  // no canyon in this pack

    struct SProbe
    {
        int m_nX, m_nY;
        int m_Picture[3];  // with "textures/err.png"
        int m_Plain[3];    // without
    } probes[] = {
        {5, 5, {0, 0, 0}, {0, 0, 0}},          {19, 25, {0, 0, 0}, {0, 0, 0}},
        {81, 25, {0, 0, 0}, {0, 0, 0}},        {50, 14, {0, 0, 0}, {0, 0, 0}},
        {50, 36, {0, 0, 0}, {0, 0, 0}},        {95, 45, {0, 0, 0}, {0, 0, 0}},
        {35, 30, {255, 0, 0}, {255, 255, 255}}, {65, 30, {0, 255, 0}, {255, 255, 255}},
        {35, 20, {0, 0, 255}, {255, 255, 255}}, {65, 20, {255, 255, 255}, {255, 255, 255}},
        {21, 16, {-1, 0, 0}, {255, 255, 255}},  {78, 34, {-1, 0, 0}, {255, 255, 255}},
    };

    for (bool withPicture : {false, true})
    {
        SCOPED_TRACE(withPicture ? "with err.png" : "without err.png");
        std::unique_ptr<CTestPack> pack;
        if (withPicture)
        {
            pack = scenepack::Open({{"textures/err.png", scenepack::ErrorPicture()}});
            ASSERT_TRUE(pack);
        }
        drawer.DrawScene();
        std::vector<uint8_t> pixels = gl.ReadPixels();
        for (const SProbe& p : probes)
        {
            const int* want = withPicture ? p.m_Picture : p.m_Plain;
            const uint8_t* got = CGLTestContext::At(pixels, 100, p.m_nX, p.m_nY);
            EXPECT_TRUE(IsColour(got, want[0], want[1], want[2]))
                << p.m_nX << "," << p.m_nY << ": " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
        }
    }
}

// With fog the ring lays grey over the blue sky near the horizon; without
// fog no grey appears. Either way the frame ends with unit 0 active, the
// blend function of the ring, and fog off again. (What the sky leaves on the texture units is checked in test_sky.)
TEST_F(Scene, SkyAndFogRingAndTheStateHandedOn)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    auto pack = scenepack::Open({{"textures/sky.png", scenepack::PlainPng(0, 0, 255)},
                                 {"textures/fog.tga", scenepack::ClearTga()}},
                                true);
    ASSERT_TRUE(pack);

    for (int fog : {1, 0})
    {
        SCOPED_TRACE(fog ? "fog" : "no fog");
        CDrawer drawer;
        SCONFIG config;
        config.m_nFog = fog;
        ASSERT_TRUE(drawer.Init(&config));
        drawer.DrawScene();
        std::vector<uint8_t> pixels = gl.ReadPixels();

        int grey = 0, blue = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            if (pixels[i] > 100 && pixels[i] == pixels[i + 1])
                ++grey;
            if (pixels[i] < 8 && pixels[i + 1] < 8 && pixels[i + 2] > 240)
                ++blue;
        }
        EXPECT_GT(blue, 500);  // the sky above
        if (fog)
            EXPECT_GT(grey, 64);
        else
            EXPECT_EQ(grey, 0);

        GLint value = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0);
        glGetIntegerv(GL_MATRIX_MODE, &value);
        EXPECT_EQ(value, GL_MODELVIEW);

        // The pterodactyls come last before the flare: the current colour
        // is the grey of the last corner they drew.
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], colour[1]);
        EXPECT_FLOAT_EQ(colour[0], colour[2]);
        EXPECT_GE(colour[0], 0.4f - 1e-6f);
        EXPECT_LE(colour[0], 1.0f + 1e-6f);
        EXPECT_FLOAT_EQ(colour[3], 1.0f);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        if (fog)
        {
            EXPECT_EQ(src, GL_SRC_ALPHA);
            EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_FOG));  // off again before the flare
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        drawer.Done();
    }
}

namespace
{
// A red wall square to the classic camera's view (which looks along -x from
// (100, 100, 50)), 34,990 units away: 10 short of the far plane, where a
// depth buffer's last step before the cleared value lies. One unused vertex
// gives the mesh its x extent.
std::string FarWallCanyon()
{
    return "shaders {\n 0 red.png\n}\nshadows {\n 0 white.png\n}\n"
           "vertices {\n"
           " -34890 -50000 -50000 0 0 1 0 0 0\n"
           " -34890 50000 -50000 0 0 1 0 0 0\n"
           " -34890 50000 50000 0 0 1 0 0 0\n"
           " -34890 -50000 50000 0 0 1 0 0 0\n"
           " 100 0 -60000 0 0 1 0 0 0\n"
           "}\n"
           "faces {\n 0 1 2 0\n 0 2 3 0\n}\nshadowfaces {\n 0 0 0\n 0 0 0\n}\n";
}
}  // namespace

// The sky fills the pixels whose depth is still the cleared value. Whatever
// a driver's rounding, no object may store that value, or the sky would
// paint over the farthest terrain: every depth the wall leaves stays at
// least two steps of the depth buffer short of it, with 24 and 16 bits.
// (Mesa truncates, so it keeps the wall in sight either way: the step kept
// free is what a driver that rounds to nearest needs.)
TEST_F(Scene, ObjectsStayClearOfTheClearedDepth)
{
    auto pack = scenepack::Open({{"models/canyon.smd", FarWallCanyon()},
                                 {"models/ptero.smd", ScenePteroText()},
                                 {"models/camera.ani", SceneCameraText()},
                                 {"red.png", scenepack::PlainPng(255, 0, 0)},
                                 {"white.png", scenepack::PlainPng(255, 255, 255)}});
    ASSERT_TRUE(pack);
    for (int bits : {24, 16})
    {
        SCOPED_TRACE(bits);
        CGLTestContext gl(64, 64, bits);
        ASSERT_TRUE(gl.Ok());
        CDrawer drawer;
        SCONFIG config;
        config.m_nClassicCamera = 1;
        config.m_nFog = 0;
        ASSERT_TRUE(drawer.Init(&config));
        drawer.DrawScene();
        const std::vector<uint8_t> pixels = gl.ReadPixels();
        EXPECT_TRUE(IsColour(CGLTestContext::At(pixels, 64, 32, 32), 255, 0, 0));

        std::vector<GLuint> depth(64 * 64);
        glReadPixels(0, 0, 64, 64, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
        const GLuint step = 0xffffffffu / ((1u << bits) - 1);
        GLuint farthest = 0;
        for (GLuint d : depth)
            farthest = std::max(farthest, d);
        EXPECT_GE((0xffffffffu - farthest) / step, 2u);
        drawer.Done();
    }
}
