// The lens flare in whole frames: a classic camera looks past the sun over a
// floor, with or without a hidden wall between eye and sun; the flare fades
// with the terrain's ray test and its sprites lie on the line from the sun
// through the screen centre.
#include "core/Drawer.h"

#include "ImagePacks.h"
#include "support/GLTestContext.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// A floor under the eye, and optionally a wall facing the eye across the
// sun's ray at (50, 50, 100); both use a hidden shader and draw nothing.
std::string Canyon(bool wall)
{
    std::string text = "shaders {\n 0 #ground\n}\nvertices {\n"
                       " -100 -100 0 0 0 1 0 0 0\n 400 -100 0 0 0 1 1 0 0\n -100 400 0 0 0 1 0 1 0\n"
                       " -10 50 40 0 0 1 0 0 0\n 80 140 220 0 0 1 0 0 0\n 80 -40 40 0 0 1 0 0 0\n"
                       "}\nfaces {\n 0 1 2 0\n";
    if (wall)
        text += " 3 4 5 0\n";
    return text + "}\n";
}

// The classic rig at (100, 100, 50), turned so that it looks 0.2 rad to the
// side of the sun's direction (-1, -1, 1).
const char* kCamera = "bones { 0 ClassicCamera -1 } animation { frame 0 { 100 100 50 0 0.6154797 0.5853982 } }";

// The scene's pack, with or without the wall, opened as the process-wide pack.
std::unique_ptr<CTestPack> OpenScene(bool wall)
{
    return scenepack::Open({{"models/canyon.smd", Canyon(wall)},
                            {"models/ptero.smd", ScenePteroText()},
                            {"models/camera.ani", kCamera},
                            {"textures/sky.png", scenepack::PlainPng(0, 0, 0)},
                            {"textures/fog.tga", scenepack::ClearTga()}});
}

class FlareScene : public ::testing::Test
{
protected:
    void TearDown() override { CPackReader::Init(ScenePackPath()); }
    void Frame(CDrawer& drawer)
    {
        m_Clock.Advance(1.0 / 30.0);
        drawer.Draw();
    }

    CVirtualClock m_Clock{100.0};
};

int Lit(const uint8_t* p) { return p[0] + p[1] + p[2]; }
}  // namespace

TEST_F(FlareScene, FadesWithTheTraceAndLiesAlongTheLine)
{
    const int w = 160, h = 100;
    CGLTestContext gl(w, h);
    ASSERT_TRUE(gl.Ok());
    SCONFIG config;
    config.m_nClassicCamera = 1;
    config.m_nFog = 0;

    // Open sky: the flare fades in over about 0.1 s and stays.
    {
        auto pack = OpenScene(false);
        ASSERT_TRUE(pack);
        CDrawer drawer;
        ASSERT_TRUE(drawer.Init(&config));
        float last = drawer.FlareVisibility();
        EXPECT_EQ(last, 0.0f);
        for (int i = 0; i < 3; ++i)
        {
            Frame(drawer);
            EXPECT_GT(drawer.FlareVisibility(), last) << "frame " << i;
            last = drawer.FlareVisibility();
        }
        for (int i = 0; i < 10; ++i)
            Frame(drawer);
        EXPECT_EQ(drawer.FlareVisibility(), 1.0f);

        // Where the sun is, its glow; at its mirror point through the
        // centre, the last big sprite; well off the line, nothing.
        float sx = 0, sy = 0, sz = 0;
        const math::vector sun = drawer.Eye() + math::vector(-5000, -5000, 5000);
        ASSERT_TRUE(drawer.ProjectVertex(sun.x, sun.y, sun.z, &sx, &sy, &sz));
        ASSERT_GT(std::abs(sx - 0.5f), 0.05f) << sx << " " << sy;  // off centre, so the line has a length
        const std::vector<uint8_t> px = gl.ReadPixels();
        auto at = [&](float x, float y) { return Lit(CGLTestContext::At(px, w, int(x * w), int(y * h))); };
        EXPECT_GT(at(sx, sy), 60);
        EXPECT_GT(at(1.0f - sx, 1.0f - sy), 20);
        EXPECT_GT(at(0.5f + 0.3f * (0.5f - sx), 0.5f + 0.3f * (0.5f - sy)), 0);  // line position 0.65
        // Beyond the chain's end, above and below the line: nothing (the
        // glow at the sun spans the whole height, so look past it).
        const float beyond = sx < 0.5f ? 0.95f : 0.05f;
        EXPECT_EQ(at(beyond, 0.02f), 0);
        EXPECT_EQ(at(beyond, 0.97f), 0);
    }

    // The same view with a wall across the sun's ray: nothing shows.
    {
        auto pack = OpenScene(true);
        ASSERT_TRUE(pack);
        CDrawer drawer;
        ASSERT_TRUE(drawer.Init(&config));
        for (int i = 0; i < 10; ++i)
        {
            Frame(drawer);
            EXPECT_EQ(drawer.FlareVisibility(), 0.0f);
        }
        const std::vector<uint8_t> px = gl.ReadPixels();
        for (size_t i = 0; i < px.size(); i += 4)
            ASSERT_EQ(Lit(&px[i]), 0) << "pixel " << i / 4;
    }
}
