// The camera's pterodactyl in the frames the saver draws from the shipped
// pack: one frame a second over a whole lap at 640 x 360, drawn by the
// director itself. After each frame the camera's pterodactyl is drawn once
// more, in the same pose and place, where it is not behind what the frame
// holds, inverting the colour there: the pixels that change are the ones it
// covers in the frame.
#include "media/MediaFiles.h"

#include "core/Camera.h"
#include "core/Drawer.h"
#include "core/Sky.h"
#include "support/GLTestContext.h"
#include "support/VirtualClock.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace mediatest;

namespace
{
const int kWidth = 640, kHeight = 360;

struct SCover
{
    int pixels = 0;
    float x = 0, y = 0;  // the covered pixels' centre, 0..1 across and up
};

SCover CameraPteroCover(CDrawer& drawer)
{
    const std::vector<uint8_t> frame = CGLTestContext::ReadPixels(kWidth, kHeight);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_INVERT);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    BeginSceneObjects();  // at the depths the frame drew it at
    drawer.CameraPtero().Draw();
    EndSceneObjects();
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_COLOR_LOGIC_OP);
    const std::vector<uint8_t> marked = CGLTestContext::ReadPixels(kWidth, kHeight);

    SCover c;
    double sx = 0, sy = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (*CGLTestContext::At(frame, kWidth, x, y) != *CGLTestContext::At(marked, kWidth, x, y))
            {
                ++c.pixels;
                sx += x + 0.5;
                sy += y + 0.5;
            }
    if (c.pixels > 0)
    {
        c.x = static_cast<float>(sx / c.pixels / kWidth);
        c.y = static_cast<float>(sy / c.pixels / kHeight);
    }
    return c;
}
}

// Over the lap the pterodactyl the camera chases covers a median of 1 to 3
// per cent of the frame (frames where it is hidden count as 0), and in at
// least 80 per cent of the seconds it is in sight, at least 0.2 per cent of
// the frame, with its centre in the middle third of the frame both ways.
TEST(ChaseFrame, TheCameraPterodactylFillsOneToThreePerCentNearTheCentre)
{
    ASSERT_TRUE(OpenShippedPack());
    CGLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok());
    gl.MakeCurrent();
    glViewport(0, 0, kWidth, kHeight);
    // The start time picks the path's start point, as --start-time does.
    CVirtualClock clock(0.5);
    CDrawer drawer;
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));

    const int lap = static_cast<int>(drawer.CameraSeq().GetFramesCount() / CameraPathRate(config.m_nVelocity));
    ASSERT_GT(lap, 60);
    std::vector<float> shares;
    int centred = 0;
    for (int second = 1; second <= lap; ++second)
    {
        // The frame that ends at this second of filtered time.
        drawer.SetFilteredTime(second - 1.0 / 30);
        clock.Advance(1.0 / 30);
        drawer.Draw();
        const SCover c = CameraPteroCover(drawer);
        const float share = static_cast<float>(c.pixels) / (kWidth * kHeight);
        shares.push_back(share);
        centred += share >= 0.002f && std::fabs(c.x - 0.5f) < 1 / 6.0f && std::fabs(c.y - 0.5f) < 1 / 6.0f;
    }
    std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
    const float median = shares[shares.size() / 2];
    EXPECT_GE(median, 0.01f) << "the pterodactyl looks small";
    EXPECT_LE(median, 0.03f) << "the pterodactyl crowds the frame";
    EXPECT_GE(centred, 0.8 * lap) << "of " << lap << " seconds";
}
