// A real OpenGL context for tests: the host's offscreen EGL backend, made
// current on construction, with helpers to read the pixels back.
#pragma once

#include "platform/offscreen/EglOffscreen.h"

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <vector>

class CGLTestContext
{
public:
    CGLTestContext(int width = 64, int height = 64, int depthBits = 24) : m_nWidth(width), m_nHeight(height)
    {
        SGLContextRequest request = {width, height, 0, nullptr, depthBits};
        m_pContext = g_EglOffscreenBackend.Create(request);
    }
    ~CGLTestContext()
    {
        if (m_pContext)
            g_EglOffscreenBackend.Destroy(m_pContext);
    }
    CGLTestContext(const CGLTestContext&) = delete;
    CGLTestContext& operator=(const CGLTestContext&) = delete;

    bool Ok() const { return m_pContext != nullptr; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    void MakeCurrent() { g_EglOffscreenBackend.MakeCurrent(m_pContext); }

    // RGBA bytes, bottom row first (OpenGL's order).
    std::vector<uint8_t> ReadPixels() const { return ReadPixels(m_nWidth, m_nHeight); }
    // The same from whatever context is current, e.g. one a view made.
    static std::vector<uint8_t> ReadPixels(int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // One pixel, x from the left and y from the bottom.
    static const uint8_t* At(const std::vector<uint8_t>& pixels, int width, int x, int y)
    {
        return &pixels[(static_cast<size_t>(y) * width + x) * 4];
    }

private:
    int m_nWidth;
    int m_nHeight;
    SGLContext* m_pContext;
};
