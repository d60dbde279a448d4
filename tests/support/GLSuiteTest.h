// A GoogleTest fixture whose whole suite shares one offscreen OpenGL context
// of Width x Height (making a context per test costs more than most tests),
// made current before every test. Fixtures that set up more call
// TGLSuiteTest::SetUp first.
#pragma once

#include "support/GLTestContext.h"

#include <gtest/gtest.h>

template <int Width, int Height>
class TGLSuiteTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pGL = new CGLTestContext(Width, Height); }
    static void TearDownTestSuite()
    {
        delete s_pGL;
        s_pGL = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pGL->Ok());
        s_pGL->MakeCurrent();
    }

    static inline CGLTestContext* s_pGL = nullptr;
};
