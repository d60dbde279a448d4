// The director's Init paths with a real offscreen OpenGL context.
#include "core/Drawer.h"
#include "core/ScreenSaver.h"

#include "ScenePack.h"
#include "resources/PackReader.h"
#include "support/GLTestContext.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Drawer, InitCopiesTheRecordAndTakesTheAspect)
{
    CGLTestContext gl(200, 100);
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    SCONFIG config;
    config.m_nSoundVolume = 77;
    EXPECT_TRUE(drawer.Init(&config));
    EXPECT_EQ(drawer.Config().m_nSoundVolume, 77);
    EXPECT_FLOAT_EQ(drawer.Aspect(), 2.0f);
    EXPECT_GE(drawer.TimeOffset(), 0.0);
    EXPECT_LT(drawer.TimeOffset(), 200.0);

    // A null record tears an initialised scene down and fails.
    EXPECT_FALSE(drawer.Init(nullptr));
    EXPECT_FALSE(drawer.IsInitialized());
}

TEST(Drawer, ZeroHeightViewportGivesAspectOne)
{
    CGLTestContext gl(64, 64);
    ASSERT_TRUE(gl.Ok());
    glViewport(0, 0, 64, 0);
    CDrawer drawer;
    SCONFIG config;
    drawer.Init(&config);
    EXPECT_FLOAT_EQ(drawer.Aspect(), 1.0f);
}

// Run in its own process with MESA_EXTENSION_OVERRIDE=-GL_ARB_multitexture
// (see tests/core/CMakeLists.txt); skipped otherwise.
TEST(DrawerNoMultitexture, InitFails)
{
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (!override)
        GTEST_SKIP() << "needs MESA_EXTENSION_OVERRIDE=-GL_ARB_multitexture";
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    SCONFIG config;
    EXPECT_FALSE(drawer.Init(&config));
    EXPECT_FALSE(drawer.IsInitialized());
    ASSERT_TRUE(CPackReader::Init(ScenePackPath()));
}

TEST(ScreenSaver, StartDrawStop)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CScreenSaver saver;
    SCONFIG config;
    EXPECT_TRUE(saver.Init(&config));
    ASSERT_NE(saver.Drawer(), nullptr);
    saver.Draw();
    saver.Done();
    EXPECT_EQ(saver.Drawer(), nullptr);
    saver.Done();  // without a director: nothing to stop
}

TEST(Drawer, SceneFailsWithoutTheCanyon)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    SCONFIG config;
    EXPECT_TRUE(drawer.Init(&config));
    drawer.Done();

    // The same pack with a broken canyon: faces but no shaders.
    CTestPack broken({{"models/canyon.smd", "vertices {\n 0 0 0 0 0 1 0 0 0\n}\nfaces {\n 0 0 0 0\n}\n"}});
    ASSERT_TRUE(broken.Ok()) << broken.Error();
    ASSERT_TRUE(CPackReader::Init(broken.Path().c_str()));
    EXPECT_FALSE(drawer.Init(&config));
    EXPECT_FALSE(drawer.IsInitialized());
    ASSERT_TRUE(CPackReader::Init(ScenePackPath()));
}
