// The lens flare: its fading and edge attenuation, and its sprites drawn
// offscreen.
#include "core/Flare.h"

#include <gtest/gtest.h>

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
