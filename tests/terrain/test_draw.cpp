// Drawing a small terrain seen from straight above into a 64 x 64 offscreen
// framebuffer, one world unit per pixel, and reading the pixels back.
#include "TerrainFixture.h"

#include <cstdlib>

namespace
{

// Four 32 x 32 squares: lower left drawn (red base texture, grey shadow
// page), lower right hidden, upper left wound clockwise (a back face seen
// from above), upper right empty.
const char* kQuads =
    "shaders {\n 0 red.png\n 1 #hidden\n}\n"
    "shadows {\n 0 grey.png\n}\n"
    "vertices {\n"
    " 0 0 0 0 0 1 0 0 0\n"
    " 32 0 0 0 0 1 0 0 0\n"
    " 32 32 0 0 0 1 0 0 0\n"
    " 0 32 0 0 0 1 0 0 0\n"
    " 64 0 0 0 0 1 0 0 0\n"
    " 64 32 0 0 0 1 0 0 0\n"
    " 32 64 0 0 0 1 0 0 0\n"
    " 0 64 0 0 0 1 0 0 0\n"
    "}\n"
    "faces {\n"
    " 0 1 2 0\n 0 2 3 0\n"
    " 1 4 5 1\n 1 5 2 1\n"
    " 3 6 2 0\n 3 7 6 0\n"
    "}\n"
    "shadowfaces {\n 0 0 0\n 0 0 0\n}\n";

bool Near(const uint8_t* px, int r, int g, int b)
{
    return std::abs(px[0] - r) <= 2 && std::abs(px[1] - g) <= 2 && std::abs(px[2] - b) <= 2;
}

}  // namespace

TEST_F(TerrainTest, DrawsVisibleFrontFacesOnly)
{
    m_Sys.m_Colours["red.png"] = 0xff0000ffu;
    m_Sys.m_Colours["grey.png"] = 0x808080ffu;
    ASSERT_TRUE(LoadText(kQuads));

    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glColor4f(1, 1, 1, 1);

    m_Terrain.Draw();
    const std::vector<uint8_t> pixels = s_pGL->ReadPixels();
    auto at = [&](int x, int y) { return CGLTestContext::At(pixels, 64, x, y); };

    // Base texel times shadow texel (times a white detail texel).
    for (int y = 1; y < 31; y += 5)
        for (int x = 1; x < 31; x += 5)
            EXPECT_TRUE(Near(at(x, y), 128, 0, 0)) << x << "," << y << ": " << int(at(x, y)[0]);
    EXPECT_TRUE(Near(at(48, 16), 0, 0, 0)) << "hidden faces drawn";
    EXPECT_TRUE(Near(at(16, 48), 0, 0, 0)) << "back faces drawn";
    EXPECT_TRUE(Near(at(48, 48), 0, 0, 0));

    // The enable bits come back, texturing is off on every unit it used,
    // unit 0 is active and no client array stays enabled.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint active = 0, clientActive = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(clientActive, GL_TEXTURE0);
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1, GL_TEXTURE2})
    {
        glActiveTexture(unit);
        glClientActiveTexture(unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << unit - GL_TEXTURE0;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << unit - GL_TEXTURE0;
    }
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
