// The scene clocks, driven by a virtual time source.
#include "core/Drawer.h"
#include "core/Time.h"

#include "support/GLTestContext.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

namespace
{
struct ClockTest : ::testing::Test
{
    void Frame(CDrawer& drawer, double seconds)
    {
        m_Clock.Advance(seconds);
        drawer.Draw();
    }

    CVirtualClock m_Clock{1000.0};
};
}  // namespace

TEST_F(ClockTest, SteadyFramesConvergeAndLongFrameIsCapped)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));

    for (int i = 0; i < 60; ++i)
        Frame(drawer, 1.0 / 30.0);
    EXPECT_NEAR(drawer.GetFilteredFrameTime(), 1.0 / 30.0, 1e-9);
    EXPECT_NEAR(drawer.GetTime(), 2.0, 1e-9);
    // The filtered clock lags the wall clock only by the start of the filter.
    EXPECT_NEAR(drawer.GetFilteredTime(), 2.0 - 1.0 / 30.0, 1e-6);

    double before = drawer.GetFilteredTime();
    Frame(drawer, 1.0);
    EXPECT_DOUBLE_EQ(drawer.GetFrameTime(), 1.0);
    EXPECT_DOUBLE_EQ(drawer.GetFilteredFrameTime(), 0.1);
    EXPECT_NEAR(drawer.GetFilteredTime() - before, 0.1, 1e-12);
}

TEST_F(ClockTest, FirstFrameMeasuresOnlyTheTimeSinceLoading)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;       // constructed at t = 1000
    m_Clock.Advance(5.0);  // a long load
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));
    Frame(drawer, 0.02);
    EXPECT_NEAR(drawer.GetFrameTime(), 0.02, 1e-9);
    EXPECT_NEAR(drawer.GetTime(), 0.02, 1e-9);
}

TEST_F(ClockTest, FailedDirectorStillAdvancesItsClocks)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    EXPECT_FALSE(drawer.Init(nullptr));
    EXPECT_FALSE(drawer.IsInitialized());
    // With no load, the first frame measures from a last time of 0.
    Frame(drawer, 3.0);
    Frame(drawer, 3.0);
    EXPECT_DOUBLE_EQ(drawer.GetFrameTime(), 3.0);
    EXPECT_DOUBLE_EQ(drawer.GetTime(), m_Clock.Now());
    EXPECT_DOUBLE_EQ(drawer.GetFilteredFrameTime(), 0.1);
    EXPECT_NEAR(drawer.GetFilteredTime(), 0.2, 1e-12);
}

TEST(RangeRand, StaysInsideTheHalfOpenRange)
{
    // Values near RAND_MAX round up to 2^31 as floats; they must not give max.
    const int samples[] = {0, 1, 12345, 1 << 30, RAND_MAX - 64, RAND_MAX - 1, RAND_MAX};
    for (int r : samples)
    {
        float f = RandToRange(r, 0.0f, 200.0f);
        EXPECT_GE(f, 0.0f) << r;
        EXPECT_LT(f, 200.0f) << r;
    }
    EXPECT_EQ(RandToRange(0, -3.0f, 5.0f), -3.0f);
    std::srand(7);
    for (int i = 0; i < 10000; ++i)
    {
        float f = RangeRand(10.0f, 11.0f);
        ASSERT_GE(f, 10.0f);
        ASSERT_LT(f, 11.0f);
    }
}

namespace
{
double g_dWall = 0.0, g_dSteady = 0.0;
double Wall() { return g_dWall; }
double Steady() { return g_dSteady; }

struct SSeparateClocks
{
    SSeparateClocks() { SetTimeSources(&Wall, &Steady); }
    ~SSeparateClocks() { SetTimeSource(nullptr); }
};
}  // namespace

// The wall clock set back an hour (or on a day) while the monotonic clock
// runs on: the scene keeps its pace, and the start seed still comes from the
// wall clock's microseconds.
TEST(Clocks, FrameStepsIgnoreTheWallClock)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    g_dWall = 1700000000.25;
    g_dSteady = 500.0;
    SSeparateClocks clocks;
    CDrawer drawer;
    std::srand(250000);
    EXPECT_EQ(drawer.TimeOffset(), RangeRand(0.0f, 200.0f));
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));
    for (double wallStep : {0.0, -3600.0, 86400.0})
    {
        SCOPED_TRACE(wallStep);
        for (int i = 0; i < 30; ++i)
        {
            g_dWall += 1.0 / 30.0 + (i == 10 ? wallStep : 0.0);
            g_dSteady += 1.0 / 30.0;
            const double before = drawer.GetFilteredTime();
            drawer.Draw();
            EXPECT_NEAR(drawer.GetFrameTime(), 1.0 / 30.0, 1e-6);
            EXPECT_GT(drawer.GetFilteredTime(), before);
        }
    }
    EXPECT_NEAR(drawer.GetTime(), 3.0, 1e-6);
}
