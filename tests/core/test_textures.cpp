// The director's texture registry against real packs. Swapping the open pack
// between requests shows whether a request read the pack again.
#include "core/Drawer.h"

#include "ImagePacks.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

namespace
{
class TextureRegistry : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_GL.Ok()); }
    void TearDown() override { CPackReader::Init(ScenePackPath()); }

    CGLTestContext m_GL;
};

GLint Parameter(GLuint texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}
}  // namespace

TEST_F(TextureRegistry, NamesDifferingInCaseShareOneTextureDecodedOnce)
{
    auto withSky = scenepack::Open({{"textures/sky.png", scenepack::PlainPng(0, 0, 255)}});
    ASSERT_TRUE(withSky);
    CDrawer drawer;
    unsigned int sky = drawer.GetTexture("textures/sky.png", true);
    ASSERT_NE(sky, 0u);
    EXPECT_EQ(Parameter(sky, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(Parameter(sky, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // From a pack without the image, the other spelling and the other
    // mipmaps flag still give the first texture with its first filtering.
    auto without = scenepack::Open({{"other.txt", "x"}});
    ASSERT_TRUE(without);
    EXPECT_EQ(drawer.LoadTexture("TEXTURES/Sky.PNG", false), sky);
    EXPECT_EQ(Parameter(sky, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    // Without mipmaps the filtering is plain linear.
    auto flat = scenepack::Open({{"textures/flat.png", scenepack::PlainPng(9, 9, 9)}});
    ASSERT_TRUE(flat);
    unsigned int plain = drawer.LoadTexture("textures/flat.png", false);
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(Parameter(plain, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(Parameter(plain, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureRegistry, MissingNameIsLookedForAtEveryRequest)
{
    auto without = scenepack::Open({{"other.txt", "x"}});
    ASSERT_TRUE(without);
    CDrawer drawer;
    EXPECT_EQ(drawer.GetTexture("textures/late.png", true), 0u);
    EXPECT_EQ(drawer.GetTexture("textures/late.png", true), 0u);
    auto with = scenepack::Open({{"textures/late.png", scenepack::PlainPng(1, 2, 3)}});
    ASSERT_TRUE(with);
    EXPECT_NE(drawer.GetTexture("textures/late.png", true), 0u);
}

TEST_F(TextureRegistry, UndecodableEntryIsReadOnce)
{
    auto broken = scenepack::Open({{"textures/bad.png", "not an image at all"}});
    ASSERT_TRUE(broken);
    CDrawer drawer;
    EXPECT_EQ(drawer.GetTexture("textures/bad.png", true), 0u);
    auto fixed = scenepack::Open({{"textures/bad.png", scenepack::PlainPng(1, 2, 3)}});
    ASSERT_TRUE(fixed);
    EXPECT_EQ(drawer.GetTexture("textures/BAD.png", true), 0u);
}

TEST_F(TextureRegistry, ReleaseDeletesOwnedTexturesAndDropsLentOnes)
{
    auto pack = scenepack::Open({{"textures/sky.png", scenepack::PlainPng(0, 0, 255)},
                                 {"textures/mine.png", scenepack::PlainPng(5, 5, 5)}},
                                true);
    ASSERT_TRUE(pack);
    CDrawer drawer;
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));
    unsigned int sky = drawer.GetTexture("textures/sky.png", true);  // made by the scene set-up
    unsigned int mine = drawer.LoadTexture("textures/mine.png", true);
    ASSERT_NE(sky, 0u);
    ASSERT_NE(mine, 0u);

    GLuint lent = 0;
    glGenTextures(1, &lent);
    glBindTexture(GL_TEXTURE_2D, lent);
    EXPECT_TRUE(drawer.RegisterTexture("textures/lent.png", lent, 0));
    // A name already there, in any case, keeps its entry.
    EXPECT_TRUE(drawer.RegisterTexture("TEXTURES/LENT.PNG", mine, 1));
    EXPECT_TRUE(drawer.RegisterTexture("textures/Mine.png", lent, 0));
    EXPECT_EQ(drawer.GetTexture("textures/lent.png", true), lent);
    EXPECT_EQ(drawer.GetTexture("textures/mine.png", true), mine);

    drawer.Done();
    EXPECT_FALSE(glIsTexture(sky));
    EXPECT_FALSE(glIsTexture(mine));
    EXPECT_TRUE(glIsTexture(lent));
    // The lists are empty: the lent name is gone, the pack's images are made anew.
    EXPECT_EQ(drawer.GetTexture("textures/lent.png", true), 0u);
    unsigned int again = drawer.GetTexture("textures/mine.png", true);
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(glIsTexture(again));
    glDeleteTextures(1, &lent);
}
