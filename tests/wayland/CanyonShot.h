// The canyon on a compositor's screenshot, not a black output, a transparent
// buffer or the error picture (whose top row is black): most pixels lit,
// and the sky along the top. A view's first frames can reach the screen
// late (on a loaded machine; cage shows a new surface up to about a second
// late), so a dark screenshot is taken again for up to 3 s.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

// shoot(pixels, width, height) takes one screenshot as 0xRRGGBB pixels;
// width and height, when not 0, are the size it must have.
template <class FShoot>
void ExpectCanyonShot(FShoot shoot, const std::string& what, int width = 0, int height = 0)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    size_t lit = 0, topLit = 0;
    for (int shot = 0; shot < 6 && lit <= pixels.size() * 9 / 10; ++shot)
    {
        if (shot > 0)
            usleep(500000);
        ASSERT_TRUE(shoot(pixels, w, h)) << what << ": no screenshot";
        lit = topLit = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            lit += pixels[i] != 0;
            topLit += i < size_t(w) && pixels[i] != 0;
        }
    }
    if (width > 0)
    {
        EXPECT_EQ(w, width) << what;
        EXPECT_EQ(h, height) << what;
    }
    EXPECT_GT(lit, pixels.size() * 9 / 10) << what << " is dark";
    EXPECT_GT(topLit, size_t(w) / 2) << what << " shows the error picture";
}
