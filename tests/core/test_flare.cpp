// The lens flare: its fading and edge attenuation, and its sprites drawn
// offscreen.
#include "core/Drawer.h"
#include "core/Flare.h"

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Flare, EdgeAttenuation)
{
    const struct
    {
        float sx, sy, a;
    } cases[] = {
        {0.5f, 0.5f, 1.0f},  {0.05f, 0.5f, 0.5f}, {0.05f, 0.95f, 0.25f}, {0.95f, 0.05f, 0.25f},
        {0.1f, 0.9f, 1.0f},  {0.0f, 0.5f, 0.0f},  {0.5f, 1.0f, 0.0f},    {-0.3f, 0.5f, 0.0f},
        {1.4f, 0.5f, 0.0f},  {-0.5f, -0.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FlareEdgeAttenuation(c.sx, c.sy), c.a, 1e-6f) << c.sx << ", " << c.sy;
}

TEST(Flare, VisibilityFadesAtTenPerSecond)
{
    const double frame = 1.0 / 30.0;
    float v = 0.0f;
    const float rising[] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 1.0f};
    for (float expected : rising)
    {
        v = StepFlareVisibility(v, true, frame);
        EXPECT_NEAR(v, expected, 1e-6f);
    }
    v = StepFlareVisibility(v, false, 0.05);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    v = StepFlareVisibility(v, false, 0.1);
    EXPECT_EQ(v, 0.0f);
    // A full fade takes 0.1 s, so one capped frame goes all the way.
    EXPECT_EQ(StepFlareVisibility(0.0f, true, 0.1), 1.0f);
}

namespace
{
// Extent in pixels of the lit run through the middle row and column.
void LitExtent(const std::vector<uint8_t>& px, int w, int h, int& across, int& down)
{
    across = down = 0;
    for (int x = 0; x < w; ++x)
        across += CGLTestContext::At(px, w, x, h / 2)[0] > 128;
    for (int y = 0; y < h; ++y)
        down += CGLTestContext::At(px, w, w / 2, y)[0] > 128;
}
}  // namespace

TEST(Flare, QuadIsSquareOnAWideViewportAndTurns)
{
    CGLTestContext gl(160, 100);
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    const struct
    {
        float angle;
        int across, down;
    } cases[] = {
        {0.0f, 32, 32},                        // 2 x 0.1 x 160 pixels both ways
        {static_cast<float>(M_PI / 4), 45, 45},  // the diagonal of the square
    };
    for (const auto& c : cases)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1, 1, 1);
        drawer.DrawQuad2D(0.4f, 0.4f, 0.6f, 0.6f, 0, 0, 1, 1, 0, c.angle, 1.6f);
        int across = 0, down = 0;
        LitExtent(gl.ReadPixels(), 160, 100, across, down);
        EXPECT_NEAR(across, c.across, 1) << c.angle;
        EXPECT_NEAR(down, c.down, 1) << c.angle;
        // The model-view matrix is given back as it was.
        GLfloat m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], 1.0f);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
    }
}
