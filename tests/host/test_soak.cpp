// Start and stop, over and over: one offscreen view started, drawn and
// stopped KESTRUNE_SOAK_CYCLES times (40 by default; `make soak` runs
// 1,000) on a reduced-size pack. After a warm-up the resident memory stays
// flat (the second half of the run peaks no higher than the first, give or
// take 4 MiB), and no texture or buffer object outlives the stop that should
// have deleted it. Under the sanitizer build LeakSanitizer checks the memory.
#include "platform/offscreen/EglOffscreen.h"
#include "core/Time.h"
#include "host/Bundle.h"
#include "host/GLObjects.h"
#include "host/KestruneScreenSaverView.h"

#include "support/TempDir.h"
#include "support/GLTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{
double g_dTicks = 0;
double SteadyClock()
{
    return g_dTicks += 1.0 / 30.0;
}

size_t ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    size_t kib = 0;
    while (status >> word)
        if (word == "VmRSS:")
            status >> kib;
    return kib;
}
}  // namespace

TEST(Soak, StartStopCyclesKeepMemoryAndObjectsFlat)
{
    const char* env = std::getenv("KESTRUNE_SOAK_CYCLES");
    const int cycles = env ? std::atoi(env) : 40;
    const int warmUp = 10;
    ASSERT_GT(cycles, warmUp);

    CTempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    CBundle::mainBundle().setResourcePath("media", "dat", KESTRUNE_SOAK_PACK);
    SSettingOverrides overrides;
    overrides.Set(1, 0);  // no sound
    SetTimeSource(&SteadyClock);

    const SViewTarget target = {&g_EglOffscreenBackend, nullptr, 0};
    KestruneScreenSaverView view(target);
    view.setSettingOverrides(&overrides);
    ASSERT_TRUE(view.initWithFrame({0, 0, 96, 54}, false));

    // Resident memory wobbles by a few MiB from cycle to cycle (the
    // allocator and Mesa keep and return memory in steps), so the peak of
    // the second half of the run is held to that of the first half.
    size_t firstHalfPeak = 0, secondHalfPeak = 0;
    int textures = -1, buffers = -1;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        view.startAnimation();
        ASSERT_TRUE(view.Saver().Drawer());
        for (int frame = 0; frame < 3; ++frame)
            view.animateOneFrame();
        if (cycle == 0)
        {
            ASSERT_GT(LiveTextures(), 5) << "the scene did not load its textures";
        }
        view.stopAnimation();
        if (cycle < warmUp)
            continue;

        const size_t rss = ResidentKiB();
        size_t& peak = cycle < (warmUp + cycles) / 2 ? firstHalfPeak : secondHalfPeak;
        peak = std::max(peak, rss);
        if (cycle == warmUp)
        {
            textures = LiveTextures();
            buffers = LiveBuffers();
        }
        else if (cycle % 50 == 0 || cycle == cycles - 1)
        {
            SCOPED_TRACE(cycle);
            EXPECT_EQ(LiveTextures(), textures);
            EXPECT_EQ(LiveBuffers(), buffers);
            std::printf("cycle %d: resident %zu KiB\n", cycle, rss);
        }
    }
    std::printf("resident peak: %zu KiB in the first half, %zu KiB in the second\n", firstHalfPeak, secondHalfPeak);
#ifndef __SANITIZE_ADDRESS__
    // The sanitizers hold freed memory back for a while, so there
    // LeakSanitizer's check at exit stands in for this one.
    EXPECT_LT(secondHalfPeak, firstHalfPeak + 4096);
#endif
    SetTimeSource(nullptr);
}
