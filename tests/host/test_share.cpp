// Views whose offscreen contexts share objects draw from one upload of each
// texture and one vertex buffer; a view whose context cannot share loads its
// own copy (the image decoded once all the same), and every view draws the
// same pixels. Shared objects go with the last view that uses them.
#include "platform/offscreen/EglOffscreen.h"
#include "core/Drawer.h"
#include "core/Time.h"
#include "host/Bundle.h"
#include "host/GLObjects.h"
#include "host/KestruneScreenSaverView.h"
#include "host/OpenGLView.h"
#include "resources/ImageCache.h"
#include "resources/ShareGroup.h"

#include "support/GLTestContext.h"
#include "support/TempDir.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kWidth = 160, kHeight = 90;

// Time stands still: every director starts from the same camera offset and
// random sequence, so views started alike draw alike.
double StillClock()
{
    return 37.0;
}

// The offscreen backend as a platform that refuses to share: every context
// has objects of its own.
SGLContext* CreateAlone(const SGLContextRequest& request)
{
    SGLContextRequest alone = request;
    alone.m_pShareWith = nullptr;
    return g_EglOffscreenBackend.Create(alone);
}
bool NeverShares(SGLContext*)
{
    return false;
}
const SGLBackend g_RefusingBackend = [] {
    SGLBackend backend = g_EglOffscreenBackend;
    backend.Create = CreateAlone;
    backend.SharesObjects = NeverShares;
    return backend;
}();

class ShareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", m_Config.Path().c_str(), 1);
        unsetenv("KESTRUNE_DEBUG_RESOURCES");
        CBundle::mainBundle().setResourcePath("media", "dat", KESTRUNE_SOAK_PACK);
        m_Overrides.Set(1, 0);  // no sound
        SetTimeSource(&StillClock);
    }
    void TearDown() override
    {
        SetTimeSource(nullptr);
        unsetenv("KESTRUNE_DEBUG_RESOURCES");
    }

    std::unique_ptr<KestruneScreenSaverView> MakeView(const SGLBackend& backend)
    {
        const SViewTarget target = {&backend, nullptr, 0};
        std::unique_ptr<KestruneScreenSaverView> view(new KestruneScreenSaverView(target));
        view->setSettingOverrides(&m_Overrides);
        if (!view->initWithFrame({0, 0, kWidth, kHeight}, false))
            return nullptr;
        return view;
    }

    // Starts the view (which draws two frames) and reads its last frame back.
    static std::vector<uint8_t> StartAndRead(KestruneScreenSaverView& view)
    {
        view.startAnimation();
        view.GLView()->makeCurrentContext();
        return CGLTestContext::ReadPixels(kWidth, kHeight);
    }

    static std::vector<unsigned int> SceneTextures(KestruneScreenSaverView& view)
    {
        const CTerrain& terrain = view.Saver().Drawer()->Terrain();
        std::vector<unsigned int> names;
        for (const CTerrain::SShader& s : terrain.Shaders())
            names.push_back(s.m_nTexture);
        for (const CTerrain::SShader& s : terrain.Shadows())
            names.push_back(s.m_nTexture);
        names.push_back(view.Saver().Drawer()->SkyTexture());
        return names;
    }

    static bool AllAreTextures(KestruneScreenSaverView& view, const std::vector<unsigned int>& names)
    {
        view.GLView()->makeCurrentContext();
        for (unsigned int name : names)
            if (!glIsTexture(name))
                return false;
        return true;
    }

    CTempDir m_Config;
    SSettingOverrides m_Overrides;
};
}  // namespace

TEST_F(ShareTest, ViewsThatShareDrawFromOneUploadAndAViewThatCannotFromItsOwn)
{
    std::unique_ptr<KestruneScreenSaverView> first = MakeView(g_EglOffscreenBackend);
    std::unique_ptr<KestruneScreenSaverView> second = MakeView(g_EglOffscreenBackend);
    std::unique_ptr<KestruneScreenSaverView> alone = MakeView(g_RefusingBackend);
    ASSERT_TRUE(first && second && alone);
    EXPECT_TRUE(first->GLView()->SharesObjects());
    ASSERT_EQ(first->GLView()->ShareGroup(), second->GLView()->ShareGroup());
    ASSERT_NE(first->GLView()->ShareGroup(), alone->GLView()->ShareGroup());
    EXPECT_FALSE(alone->GLView()->SharesObjects());
    const CShareGroup& shared = *first->GLView()->ShareGroup();

    const std::vector<uint8_t> firstPixels = StartAndRead(*first);
    ASSERT_TRUE(first->Saver().Drawer()->IsInitialized());
    const int uploads = shared.Made(CShareGroup::kTexture);
    EXPECT_GT(uploads, 5);
    EXPECT_EQ(shared.Made(CShareGroup::kBuffer), 1);
    // The view alone has not uploaded its textures yet: their images wait.
    EXPECT_GT(DecodedImagesKept(), 0u);

    const std::vector<uint8_t> secondPixels = StartAndRead(*second);
    EXPECT_EQ(shared.Made(CShareGroup::kTexture), uploads) << "the second view uploaded textures of its own";
    EXPECT_EQ(shared.Made(CShareGroup::kBuffer), 1);
    EXPECT_EQ(SceneTextures(*second), SceneTextures(*first));
    EXPECT_TRUE(AllAreTextures(*second, SceneTextures(*first)));
    EXPECT_TRUE(second->Saver().Drawer()->Terrain().SharesMesh(first->Saver().Drawer()->Terrain()));

    const std::vector<uint8_t> alonePixels = StartAndRead(*alone);
    EXPECT_EQ(alone->GLView()->ShareGroup()->Made(CShareGroup::kTexture), uploads);
    EXPECT_EQ(DecodedImagesKept(), 0u) << "every group has its textures; no decoded image should stay";
    EXPECT_TRUE(alone->Saver().Drawer()->Terrain().SharesMesh(first->Saver().Drawer()->Terrain()));

    EXPECT_TRUE(secondPixels == firstPixels) << "a view drawn from the shared upload differs";
    EXPECT_TRUE(alonePixels == firstPixels) << "the view with its own copy differs";
}

TEST_F(ShareTest, SharedObjectsGoWithTheLastViewThatUsesThemAndALaterViewReusesThem)
{
    std::unique_ptr<KestruneScreenSaverView> first = MakeView(g_EglOffscreenBackend);
    ASSERT_TRUE(first);
    first->GLView()->makeCurrentContext();
    const int texturesBefore = LiveTextures();
    std::unique_ptr<KestruneScreenSaverView> second = MakeView(g_EglOffscreenBackend);
    ASSERT_TRUE(second);
    const std::vector<uint8_t> pixels = StartAndRead(*first);
    StartAndRead(*second);
    const std::vector<unsigned int> names = SceneTextures(*first);
    const CShareGroup* group = second->GLView()->ShareGroup();
    const int uploads = group->Made(CShareGroup::kTexture);

    // The view whose context the other was made to share with goes first.
    first.reset();
    EXPECT_TRUE(AllAreTextures(*second, names));
    second->animateOneFrame();

    // A view made later (a monitor plugged in) joins the group and uploads
    // nothing; it draws what the first view drew.
    std::unique_ptr<KestruneScreenSaverView> later = MakeView(g_EglOffscreenBackend);
    ASSERT_TRUE(later);
    ASSERT_EQ(later->GLView()->ShareGroup(), group);
    EXPECT_TRUE(StartAndRead(*later) == pixels);
    EXPECT_EQ(group->Made(CShareGroup::kTexture), uploads);

    second->stopAnimation();
    EXPECT_TRUE(AllAreTextures(*later, names)) << "a texture went while a view still used it";
    later->stopAnimation();
    EXPECT_EQ(group->Held(CShareGroup::kTexture), 0u);
    EXPECT_EQ(group->Held(CShareGroup::kBuffer), 0u);
    later->GLView()->makeCurrentContext();
    EXPECT_EQ(LiveTextures(), texturesBefore);
    EXPECT_EQ(LiveBuffers(), 0);
}

TEST_F(ShareTest, AContextThatCannotShareSaysSoOnlyWhenResourcesAreReported)
{
    for (const char* debug : {"", "5"})
    {
        SCOPED_TRACE(debug);
        if (*debug)
            setenv("KESTRUNE_DEBUG_RESOURCES", debug, 1);
        std::unique_ptr<KestruneScreenSaverView> first = MakeView(g_RefusingBackend);
        ASSERT_TRUE(first);
        testing::internal::CaptureStderr();
        std::unique_ptr<KestruneScreenSaverView> second = MakeView(g_RefusingBackend);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(second);
        EXPECT_NE(first->GLView()->ShareGroup(), second->GLView()->ShareGroup());
        EXPECT_EQ(said.find("cannot share") != std::string::npos, *debug != 0) << said;
    }
}
