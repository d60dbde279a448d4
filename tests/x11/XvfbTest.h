// The fixture of the tests that run the kestrune program on a private Xvfb:
// the server, the program with KESTRUNE_DEBUG_VIEWS=1 and a settings folder
// of its own, the stop by signal, and the diagnostic lines it prints.
#pragma once

#include "support/ChildProcess.h"
#include "support/TextLines.h"

#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

class XvfbTest : public ::testing::Test
{
protected:
    void StartServer(const std::vector<std::string>& screens)
    {
        m_pServer.reset(new CXvfbServer(screens));
        ASSERT_TRUE(m_pServer->Ok()) << "Xvfb did not start: " << m_pServer->Stderr();
        m_Display = m_pServer->Display();
    }
    std::unique_ptr<CChildProcess> Run(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        std::vector<std::string> all = {KestruneProgram()};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back("DISPLAY=" + m_Display);
        // Run from a Wayland session, windows would go to its compositor.
        env.push_back("WAYLAND_DISPLAY=");
        env.push_back("KESTRUNE_DEBUG_VIEWS=1");
        env.push_back("XDG_CONFIG_HOME=" + m_Config.Path());
        return std::unique_ptr<CChildProcess>(new CChildProcess(all, env));
    }
    // Ends the saver with the signal: it must stop every view and exit 0,
    // well within two seconds even on a loaded machine under the sanitizers
    // (scripts/signal-soak.sh measures the real delay).
    void StopWith(CChildProcess& saver, int sig = SIGTERM)
    {
        const double begin = CChildProcess::Now();
        saver.Signal(sig);
        EXPECT_EQ(saver.Wait(5), 0) << saver.Stderr();
        EXPECT_LT(CChildProcess::Now() - begin, 2.0);
    }
    // Waits until stderr holds the text count times.
    static bool WaitForCount(CChildProcess& saver, const std::string& text, int count, double seconds)
    {
        const double end = CChildProcess::Now() + seconds;
        while (Count(saver.Stderr(), text) < count && CChildProcess::Now() < end)
            saver.WaitForStderr("\x01", 0.05);
        return Count(saver.Stderr(), text) >= count;
    }
    // The "stopped after N frames" counts.
    static std::vector<int> FrameCounts(const std::string& text)
    {
        std::vector<int> counts;
        for (const auto& m : Lines(text, std::regex("view \\d+ stopped after (\\d+) frames")))
            counts.push_back(std::stoi(m[1]));
        return counts;
    }
    // True when the root window's top row is black: the error picture that a
    // saver without a pack draws leaves the top of the frame black.
    bool RootTopRowIsBlack(int screen)
    {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!m_pServer->Screenshot(screen, pixels, width, height))
            return false;
        for (int x = 0; x < width; ++x)
            if (pixels[size_t(x)])
                return false;
        return true;
    }

    std::unique_ptr<CXvfbServer> m_pServer;
    std::string m_Display;
    CTempDir m_Config;
};

inline const std::regex kStarted("view (\\d+) started: screen (\\d+) window (0x[0-9a-f]+) frame (\\S+) \\S+ "
                                 "preview (\\d) main (\\d) sound (\\d)");

