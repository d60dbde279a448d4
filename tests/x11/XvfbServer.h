// A private Xvfb for one test (a free display number through -displayfd)
// and a screenshot of one of its screens through xwd.
#pragma once

#include "support/ChildProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXvfbServer
{
public:
    // Screens as "WxHxD"; -wr gives a white root window, so that frames
    // drawn on it can be told from the server's own picture.
    explicit CXvfbServer(const std::vector<std::string>& screens, bool whiteRoot = true)
    {
        std::vector<std::string> args = {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset"};
        if (whiteRoot)
            args.push_back("-wr");
        for (size_t i = 0; i < screens.size(); ++i)
        {
            args.push_back("-screen");
            args.push_back(std::to_string(i));
            args.push_back(screens[i]);
        }
        m_pServer.reset(new CChildProcess(args));
        if (m_pServer->WaitForStdout("\n", 10))
            m_Display = ":" + m_pServer->Stdout().substr(0, m_pServer->Stdout().find('\n'));
    }
    ~CXvfbServer() { Stop(); }
    CXvfbServer(const CXvfbServer&) = delete;
    CXvfbServer& operator=(const CXvfbServer&) = delete;

    bool Ok() const { return !m_Display.empty(); }
    // Ends the server (its clients lose their connection).
    void Stop(int sig = SIGTERM)
    {
        if (m_bStopped)
            return;
        m_bStopped = true;
        m_pServer->Signal(sig);
        m_pServer->Wait(5);
    }
    const std::string& Display() const { return m_Display; }
    std::string Stderr() const { return m_pServer->Stderr(); }

    // The screen's pixels as 0xRRGGBB, rows top first; false when xwd fails
    // or writes a format other than 24 or 32 bits per pixel.
    bool Screenshot(int screen, std::vector<uint32_t>& pixels, int& width, int& height) const
    {
        CChildProcess xwd({"xwd", "-root", "-silent", "-display", m_Display + "." + std::to_string(screen)});
        if (xwd.Wait(10) != 0)
            return false;
        const std::string& d = xwd.Stdout();
        auto bigEndian = [&](size_t at) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + at;
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        };
        auto field = [&](int index) { return bigEndian(size_t(index) * 4); };
        if (d.size() < 100)
            return false;
        const uint32_t headerSize = field(0), w = field(4), h = field(5), byteOrder = field(7),
                       bitsPerPixel = field(11), bytesPerLine = field(12), colors = field(19);
        const uint32_t rgbMask = field(14) | field(15) | field(16);
        const size_t start = headerSize + colors * 12;
        const uint32_t bytesPerPixel = bitsPerPixel / 8;
        if ((bitsPerPixel != 24 && bitsPerPixel != 32) || d.size() < start + size_t(bytesPerLine) * h)
            return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        pixels.assign(size_t(w) * h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                const unsigned char* p =
                    reinterpret_cast<const unsigned char*>(d.data()) + start + size_t(y) * bytesPerLine + x * bytesPerPixel;
                uint32_t pixel = 0;
                for (uint32_t b = 0; b < bytesPerPixel; ++b)
                    pixel |= uint32_t(p[byteOrder ? bytesPerPixel - 1 - b : b]) << (8 * b);
                pixels[size_t(y) * w + x] = pixel & rgbMask & 0xFFFFFF;
            }
        return true;
    }

private:
    std::unique_ptr<CChildProcess> m_pServer;
    std::string m_Display;
    bool m_bStopped = false;
};
