// The saver view's lifecycle on the offscreen backend: start, frames, stop,
// the main-display rule, resizes, a backend that cannot make a context, the
// teardown order, the built-in error picture, the -fps overlay and the
// choice of the pack.
#include "platform/offscreen/EglOffscreen.h"
#include "core/Drawer.h"
#include "core/Time.h"
#include "host/Bundle.h"
#include "host/FpsOverlay.h"
#include "host/KestruneScreenSaverView.h"
#include "host/MediaPack.h"
#include "host/OpenGLView.h"
#include "resources/PackReader.h"

#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "support/ChildProcess.h"
#include "support/GLTestContext.h"
#include "support/TestPack.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace
{
// Each call moves the clock a long way on, so that every frame's filtered
// step is the 0.1 s cap and a director's filtered clock counts its frames,
// whether its scene loaded or not.
double g_dTicks = 0;
double LeapingClock()
{
    return g_dTicks += 1000.0;
}

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No stored preferences reach the test, and sound stays off.
        setenv("XDG_CONFIG_HOME", m_Config.Path().c_str(), 1);
        m_Overrides.Set(1, 0);
    }
    void TearDown() override { SetTimeSource(nullptr); }

    std::unique_ptr<KestruneScreenSaverView> MakeView(const SRect& frame, bool preview)
    {
        const SViewTarget target = {&g_EglOffscreenBackend, nullptr, 0};
        std::unique_ptr<KestruneScreenSaverView> view(new KestruneScreenSaverView(target));
        view->setSettingOverrides(&m_Overrides);
        if (!view->initWithFrame(frame, preview))
            return nullptr;
        return view;
    }

    // Of a 200 x 100 view, the pixels inside the error picture's rectangle
    // that have the built-in picture's dark red.
    static int BuiltInPicturePixels()
    {
        const std::vector<uint8_t> pixels = CGLTestContext::ReadPixels(200, 100);
        int red = 0;
        for (int y = 32; y < 68; ++y)
            for (int x = 42; x < 158; ++x)
            {
                const uint8_t* p = CGLTestContext::At(pixels, 200, x, y);
                red += p[0] > 80 && p[1] < 60 && p[2] < 60;
            }
        return red;
    }

    CTempDir m_Config;
    SSettingOverrides m_Overrides;
};
}  // namespace

TEST_F(ViewTest, StartDrawsTwoFramesAtOnceAndStopAndStartBuildANewDirector)
{
    auto view = MakeView({0, 0, 64, 32}, false);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_DOUBLE_EQ(view->animationTimeInterval(), 1.0 / 30.0);

    SetTimeSource(&LeapingClock);
    for (int run = 0; run < 2; ++run)
    {
        view->startAnimation();
        ASSERT_TRUE(view->isAnimating());
        CDrawer* drawer = view->Saver().Drawer();
        ASSERT_NE(drawer, nullptr);
        // A new director that has drawn two frames.
        EXPECT_NEAR(drawer->GetFilteredTime(), 0.2, 1e-9);
        view->animateOneFrame();
        EXPECT_NEAR(drawer->GetFilteredTime(), 0.3, 1e-9);
        view->stopAnimation();
        EXPECT_FALSE(view->isAnimating());
        EXPECT_EQ(view->Saver().Drawer(), nullptr);
    }
}

TEST_F(ViewTest, MainDisplayIsDecidedByTheExactOriginAndPreviewIsPassedOn)
{
    struct
    {
        SRect frame;
        bool preview;
        bool main;
    } cases[] = {
        {{0, 0, 64, 32}, false, true},   {{0, 1, 64, 32}, false, false}, {{1, 0, 64, 32}, false, false},
        {{-64, 0, 64, 32}, false, false}, {{0, 0, 64, 32}, true, true},
    };
    for (const auto& c : cases)
    {
        auto view = MakeView(c.frame, c.preview);
        ASSERT_TRUE(view);
        view->startAnimation();
        const SCONFIG& config = view->Saver().Drawer()->Config();
        EXPECT_EQ(config.m_bMainScreen, c.main) << c.frame.x << "," << c.frame.y;
        EXPECT_EQ(config.m_bPreview, c.preview);
        view->stopAnimation();
    }
}

TEST_F(ViewTest, ResizeSetsTheViewportAndTheNextStartTakesTheNewAspect)
{
    auto view = MakeView({0, 0, 64, 64}, false);
    ASSERT_TRUE(view);
    view->startAnimation();
    EXPECT_FLOAT_EQ(view->Saver().Drawer()->Aspect(), 1.0f);

    view->setFrameSize(120.7, 40.2);
    EXPECT_DOUBLE_EQ(view->frame().width, 120.7);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 120);
    EXPECT_EQ(viewport[3], 40);
    // The drawable really has the new size: its far corner can be cleared
    // and read back.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(119, 39, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    view->animateOneFrame();
    // A running scene keeps the aspect it started with.
    EXPECT_FLOAT_EQ(view->Saver().Drawer()->Aspect(), 1.0f);

    view->stopAnimation();
    view->startAnimation();
    EXPECT_FLOAT_EQ(view->Saver().Drawer()->Aspect(), 3.0f);
    view->stopAnimation();
}

TEST_F(ViewTest, FramesWithoutAPackShowTheBuiltInErrorPictureAndSayWhy)
{
    // The build puts a pack next to the programs: point the view elsewhere.
    CBundle::mainBundle().setResourcePath("media", "dat", "/nonexistent/media.dat");
    ResetMediaPackReports();
    testing::internal::CaptureStderr();
    auto view = MakeView({0, 0, 200, 100}, false);
    ASSERT_TRUE(view);
    view->startAnimation();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrune: cannot read the media pack /nonexistent/media.dat (No such file or directory); "
              "showing the error picture\n");
    // Paint the buffer grey first, so that only a drawn frame passes.
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    view->animateOneFrame();
    const std::vector<uint8_t> pixels = CGLTestContext::ReadPixels(200, 100);
    auto at = [&](int x, int y) { return CGLTestContext::At(pixels, 200, x, y); };
    // Black around the picture (x 40-160, y 30-70); inside it the picture's
    // dark red and its white text, never the plain white of a missing texture.
    EXPECT_EQ(at(2, 2)[0] + at(2, 2)[1] + at(2, 2)[2], 0);
    EXPECT_EQ(at(197, 97)[0] + at(197, 97)[1] + at(197, 97)[2], 0);
    int light = 0;
    for (int y = 32; y < 68; ++y)
        for (int x = 42; x < 158; ++x)
        {
            const uint8_t* p = at(x, y);
            light += p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    EXPECT_GT(BuiltInPicturePixels(), 36 * 116 / 2);
    EXPECT_GT(light, 20);
    view->stopAnimation();

    // A second view of the same process says nothing more.
    testing::internal::CaptureStderr();
    auto second = MakeView({0, 0, 20, 10}, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ViewTest, RunOverridesReachTheCoreAtEachStart)
{
    m_Overrides.Set(0, 77);
    auto view = MakeView({0, 0, 16, 16}, false);
    ASSERT_TRUE(view);
    view->startAnimation();
    EXPECT_EQ(view->Saver().Drawer()->Config().m_nSoundVolume, 77);
    EXPECT_EQ(view->Saver().Drawer()->Config().m_nEnableSounds, 0);
    view->stopAnimation();
}

namespace
{
// The offscreen backend, but before a context goes it counts the textures
// still alive in it: a scene torn down in time has deleted all of its own.
int g_nTexturesAtDestroy = -1;
void CountingDestroy(SGLContext* context)
{
    g_EglOffscreenBackend.MakeCurrent(context);
    g_nTexturesAtDestroy = 0;
    for (GLuint name = 1; name < 256; ++name)
        g_nTexturesAtDestroy += glIsTexture(name) ? 1 : 0;
    g_EglOffscreenBackend.Destroy(context);
}
}  // namespace

TEST_F(ViewTest, DeletingARunningViewTearsTheSceneDownWhileItsContextLives)
{
    SGLBackend counting = g_EglOffscreenBackend;
    counting.Destroy = CountingDestroy;
    const std::string folder = KestruneProgram().substr(0, KestruneProgram().rfind('/'));
    CBundle::mainBundle().setResourcePath("media", "dat", folder + "/media.dat");
    std::unique_ptr<KestruneScreenSaverView> view(new KestruneScreenSaverView(SViewTarget{&counting, nullptr, 0}));
    view->setSettingOverrides(&m_Overrides);
    ASSERT_TRUE(view->initWithFrame({0, 0, 32, 32}, false));
    view->startAnimation();
    ASSERT_TRUE(view->Saver().Drawer()->IsInitialized());
    view.reset();
    EXPECT_EQ(g_nTexturesAtDestroy, 0);
}

namespace
{
SGLContext* FailToCreate(const SGLContextRequest&)
{
    return nullptr;
}
}  // namespace

TEST_F(ViewTest, NoContextLogsTheMessageAndFailsCreation)
{
    SGLBackend broken = g_EglOffscreenBackend;
    broken.Create = FailToCreate;
    KestruneScreenSaverView view(SViewTarget{&broken, nullptr, 0});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(view.initWithFrame({0, 0, 64, 64}, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't initialize OpenGL view.\n");
    EXPECT_EQ(view.GLView(), nullptr);
}

TEST_F(ViewTest, FpsOverlayShowsFrameRateAndLoadInTheLowerLeftCorner)
{
    CBundle::mainBundle().setResourcePath("media", "dat", "/nonexistent/media.dat");
    auto view = MakeView({0, 0, 160, 120}, false);
    ASSERT_TRUE(view);
    view->setShowFps(true);
    view->startAnimation();
    // The figures appear once a second of frames has been measured.
    const double end = CChildProcess::Now() + 1.1;
    while (CChildProcess::Now() < end)
        view->animateOneFrame();
    ASSERT_NE(view->FpsOverlay(), nullptr);
    EXPECT_EQ(view->FpsOverlay()->FpsText().rfind("FPS: ", 0), 0u) << view->FpsOverlay()->FpsText();
    EXPECT_EQ(view->FpsOverlay()->CpuText().rfind("CPU: ", 0), 0u);
    EXPECT_EQ(view->FpsOverlay()->CpuText().back(), '%');
    // Light yellow text on the black around the error picture.
    const std::vector<uint8_t> pixels = CGLTestContext::ReadPixels(160, 120);
    int text = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const uint8_t* p = CGLTestContext::At(pixels, 160, x, y);
            text += p[0] > 200 && p[1] > 200 && p[2] > 100 && p[2] < 190;
        }
    EXPECT_GT(text, 20);
    view->stopAnimation();
}

TEST(MediaPack, AnUnreadablePackGivesWayToTheNextAndIsNamedWithTheReason)
{
    CTempDir dir;
    const std::string folder = KestruneProgram().substr(0, KestruneProgram().rfind('/'));
    const std::string good = folder + "/media.dat", notZip = dir.Path() + "/text.dat",
                      unreadable = dir.Path() + "/folder.dat", missing = dir.Path() + "/missing.dat";
    std::ofstream(notZip) << "not a zip archive";
    mkdir(unreadable.c_str(), 0700);  // opens, but cannot be read (even by root)
    const struct
    {
        std::vector<std::string> paths;
        std::string opened;
        std::string message;
    } cases[] = {
        {{unreadable, good}, good,
         "kestrune: cannot read the media pack " + unreadable + " (Is a directory); using " + good + "\n"},
        {{missing, good}, good, ""},  // not there is no fault
        {{notZip, missing}, "",
         "kestrune: cannot read the media pack " + notZip + " (not a zip archive); showing the error picture\n"},
        {{missing, missing + "2"}, "",
         "kestrune: no media pack at " + missing + " or " + missing + "2; showing the error picture\n"},
    };
    for (const auto& c : cases)
    {
        ResetMediaPackReports();
        testing::internal::CaptureStderr();
        EXPECT_EQ(OpenMediaPack(c.paths), c.opened) << c.paths[0];
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(CPackReader::m_Zip != nullptr, !c.opened.empty());
    }
    CPackReader::Done();
}

TEST_F(ViewTest, APackWithoutTheSceneIsNamedOnceAndTheBuiltInPictureStandsIn)
{
    // A real pack, but without the scene and without a picture of its own.
    CTestPack pack({{"readme.txt", "no scene here"}});
    ASSERT_TRUE(pack.Ok());
    CBundle::mainBundle().setResourcePath("media", "dat", pack.Path());
    ResetMediaPackReports();
    testing::internal::CaptureStderr();
    auto view = MakeView({0, 0, 200, 100}, false);
    ASSERT_TRUE(view);
    view->startAnimation();
    view->stopAnimation();
    view->startAnimation();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestrune: the scene could not be loaded from the media pack " + pack.Path() +
                  " (an entry is missing or damaged); showing the error picture\n");
    view->animateOneFrame();
    EXPECT_GT(BuiltInPicturePixels(), 36 * 116 / 2);
    view->stopAnimation();
}
