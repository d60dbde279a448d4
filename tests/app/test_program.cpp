// The kestrune program without a display: exit statuses and messages of bad
// command lines, --help, offscreen rendering to PNG with its sound, the
// model sheet, and running out of memory.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/TestPack.h"
#include "support/WaveFile.h"

#include "resources/ImageDecode.h"

#include "support/KestruneProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace
{
int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
}  // namespace

TEST(Program, FailuresGiveOneLineAndTheirStatus)
{
    struct
    {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"--bogus"}, 2, "unknown option"},
        {{"--render", "x.png", "--size", "0x0"}, 2, "bad size"},
        {{"--display", ":9999"}, 1, "cannot open display ':9999'"},
        {{"--render", "x.png", "--pack", "/nonexistent/media.dat"}, 1, "no pack file at /nonexistent/media.dat"},
        {{"--render", "/nonexistent/folder/x.png", "--size", "8x8"}, 1, "cannot write"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {KestruneProgram()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CChildProcess child(args, {"DISPLAY="});
        EXPECT_EQ(child.Wait(10), c.status) << c.args[0];
        EXPECT_NE(child.Stderr().find(c.message), std::string::npos) << child.Stderr();
        EXPECT_EQ(CountLines(child.Stderr()), 1) << child.Stderr();
    }
}

TEST(Program, HelpSaysWhereThePackWasLookedFor)
{
    CChildProcess child({KestruneProgram(), "--help"});
    ASSERT_EQ(child.Wait(10), 0);
    EXPECT_NE(child.Stdout().find("/media.dat"), std::string::npos);
    EXPECT_NE(child.Stdout().find("share/kestrune/media.dat"), std::string::npos);
    CChildProcess given({KestruneProgram(), "--pack", "/some/where.dat", "--help"});
    ASSERT_EQ(given.Wait(10), 0);
    EXPECT_NE(given.Stdout().find("/some/where.dat"), std::string::npos);
}

TEST(Program, RenderWritesTheSameBytesForTheSameOptions)
{
    CTempDir dir;
    const std::string a = dir.Path() + "/a/", b = dir.Path() + "/b/", single = dir.Path() + "/one.png";
    for (const std::string& out : {a, b})
    {
        CChildProcess child({KestruneProgram(), "--render", out, "--size", "48x32", "--frames", "3", "--start-time", "5"},
                            {"XDG_CONFIG_HOME=" + dir.Path()});
        ASSERT_EQ(child.Wait(20), 0) << child.Stderr();
    }
    for (const char* name : {"frame-000001.png", "frame-000002.png", "frame-000003.png"})
    {
        std::string first = ReadFileBytes(a + name);
        ASSERT_GT(first.size(), 8u) << name;
        EXPECT_EQ(first.compare(1, 3, "PNG"), 0);
        EXPECT_EQ(first, ReadFileBytes(b + name)) << name;
    }
    CChildProcess child({KestruneProgram(), "--render", single, "--size", "48x32", "--seconds", "0.1", "--start-time", "5"},
                        {"XDG_CONFIG_HOME=" + dir.Path()});
    ASSERT_EQ(child.Wait(20), 0) << child.Stderr();
    // 0.1 s at 30 frames per second is three frames: the file gets the last.
    EXPECT_EQ(ReadFileBytes(single), ReadFileBytes(a + "frame-000003.png"));
}

TEST(Program, ModelSheetDrawsThePacksPterodactylInEveryCell)
{
    CTempDir dir;
    const std::string out = dir.Path() + "/sheet.png";
    // The pack next to the program, as the build made it.
    CChildProcess child({KestruneProgram(), "--model-sheet", out}, {"XDG_CONFIG_HOME=" + dir.Path()});
    ASSERT_EQ(child.Wait(60), 0) << child.Stderr();
    const std::string png = ReadFileBytes(out);
    SImage sheet;
    ASSERT_TRUE(DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), sheet));
    const int cell = 240;
    ASSERT_EQ(sheet.m_nWidth, 5 * cell);
    ASSERT_EQ(sheet.m_nHeight, 5 * cell);
    const unsigned char* sky = &sheet.m_Pixels[(10 * static_cast<size_t>(sheet.m_nWidth) + 10) * sheet.m_nChannels];
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
        {
            int model = 0;
            for (int y = row * cell; y < (row + 1) * cell; ++y)
                for (int x = column * cell; x < (column + 1) * cell; ++x)
                {
                    const unsigned char* p = &sheet.m_Pixels[(static_cast<size_t>(y) * sheet.m_nWidth + x) * sheet.m_nChannels];
                    model += std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) > 60;
                }
            EXPECT_GT(model, cell * cell / 200) << "row " << row << " column " << column;
        }

    CTestPack empty({{"textures/sky.png", "not a model"}});
    ASSERT_TRUE(empty.Ok()) << empty.Error();
    CChildProcess none({KestruneProgram(), "--model-sheet", out, "--pack", empty.Path()});
    EXPECT_EQ(none.Wait(20), 1);
    EXPECT_NE(none.Stderr().find("models/ptero.smd"), std::string::npos) << none.Stderr();
    EXPECT_EQ(CountLines(none.Stderr()), 1) << none.Stderr();
}

// A --pack that names no file is a mistake in the command: the program
// stops before it draws anything. A named file that is there but cannot be
// read is a broken pack like any other: the saver runs and shows its own
// error picture.
TEST(Program, ANamedPackThatIsNotThereFailsAndOneThatCannotBeReadShowsTheErrorPicture)
{
    CTempDir dir;
    const std::string out = dir.Path() + "/out.png", notZip = dir.Path() + "/not-a-pack.dat";
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.Path(), "DISPLAY=", "WAYLAND_DISPLAY="};
    CChildProcess missing({KestruneProgram(), "--render", out, "--size", "32x24", "--pack", dir.Path() + "/typo.dat"},
                          env);
    EXPECT_EQ(missing.Wait(10), 1);
    EXPECT_EQ(missing.Stderr(), "kestrune: no pack file at " + dir.Path() + "/typo.dat\n");
    EXPECT_NE(access(out.c_str(), F_OK), 0) << "a frame was drawn";

    { std::ofstream(notZip) << "not a zip archive"; }
    CChildProcess broken({KestruneProgram(), "--render", out, "--size", "32x24", "--pack", notZip}, env);
    EXPECT_EQ(broken.Wait(20), 0);
    EXPECT_EQ(broken.Stderr(), "kestrune: cannot read the media pack " + notZip +
                                   " (not a zip archive); showing the error picture\n");
    const std::string png = ReadFileBytes(out);
    SImage frame;
    ASSERT_TRUE(DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), frame));
    // The built-in picture: dark red left of its text, black above it.
    const auto pixel = [&frame](int x, int y) {
        return &frame.m_Pixels[(static_cast<size_t>(y) * frame.m_nWidth + x) * frame.m_nChannels];
    };
    EXPECT_GT(pixel(8, 14)[0], 2 * pixel(8, 14)[1] + 20) << int(pixel(8, 14)[0]) << " " << int(pixel(8, 14)[1]);
    EXPECT_LT(pixel(16, 2)[0] + pixel(16, 2)[1] + pixel(16, 2)[2], 30);
}

// With --sound a render writes what a listener at the eye heard: the wind
// and wing beats of the flock, at the stored volume. Without it, or as a
// preview, there is no sound track.
TEST(Program, RenderWithSoundWritesWhatWasHeard)
{
    CTempDir dir;
    struct
    {
        std::vector<std::string> extra;
        bool heard;
    } cases[] = {{{"--sound"}, true}, {{}, false}, {{"--sound", "--preview"}, false}};
    for (const auto& c : cases)
    {
        const std::string out = dir.Path() + "/frames" + std::to_string(&c - cases) + "/";
        std::vector<std::string> args = {KestruneProgram(), "--render", out, "--size", "32x24", "--seconds", "3"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        CChildProcess child(args, {"XDG_CONFIG_HOME=" + dir.Path(), "DISPLAY="});
        ASSERT_EQ(child.Wait(60), 0) << child.Stderr();
        SWaveOut wave;
        ASSERT_EQ(ReadWaveFile(out + "sound.wav", &wave), c.heard) << out;
        if (!c.heard)
            continue;
        EXPECT_EQ(wave.m_nChannels, 2);
        EXPECT_EQ(wave.m_nRate, 44100);
        EXPECT_EQ(wave.m_Samples.size(), 2u * 3 * 44100);
        EXPECT_GT(PeakOf(wave), 300);
    }
    // A single image gets its sound track beside it, under its own name.
    CChildProcess child({KestruneProgram(), "--render", dir.Path() + "/one.png", "--size", "32x24", "--sound"},
                        {"XDG_CONFIG_HOME=" + dir.Path(), "DISPLAY="});
    ASSERT_EQ(child.Wait(20), 0) << child.Stderr();
    SWaveOut wave;
    EXPECT_TRUE(ReadWaveFile(dir.Path() + "/one.wav", &wave));
}

// A stop signal ends a render between frames: the frames written so far are
// whole, the sound of those frames is written, and the status says the
// render is not complete.
TEST(Program, StoppedRenderKeepsWholeFrames)
{
    CTempDir dir;
    const std::string out = dir.Path() + "/frames/";
    CChildProcess child({KestruneProgram(), "--render", out, "--size", "32x24", "--frames", "100000", "--sound"},
                        {"XDG_CONFIG_HOME=" + dir.Path(), "DISPLAY="});
    for (int i = 0; i < 600 && access((out + "frame-000003.png").c_str(), F_OK) != 0; ++i)
        usleep(50 * 1000);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(20), 1);
    EXPECT_NE(child.Stderr().find("render stopped after"), std::string::npos) << child.Stderr();
    int frames = 0;
    for (;; ++frames)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06d.png", frames + 1);
        const std::string bytes = ReadFileBytes(out + name);
        if (bytes.empty())
            break;
        SImage image;
        EXPECT_TRUE(DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image)) << name;
    }
    EXPECT_GE(frames, 3);
    SWaveOut wave;
    ASSERT_TRUE(ReadWaveFile(out + "sound.wav", &wave));
    EXPECT_EQ(wave.m_Samples.size(), 2u * frames * 1470);
}

// Under an address-space limit the program fails cleanly, whatever the
// limit: the error picture (status 0, a PNG written) or a message and status
// 1, never a signal. Mesa's llvmpipe runs without its rasterizer threads
// here: with them, Mesa itself crashes inside context creation at some of
// these limits, before the program has any say.
TEST(Program, UnderAMemoryLimitFailsCleanly)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    CTempDir dir;
    for (int mb : {150, 250, 350, 500})
    {
        SCOPED_TRACE(testing::Message() << mb << " MB");
        const std::string out = dir.Path() + "/limit" + std::to_string(mb) + ".png";
        CChildProcess child({"/bin/sh", "-c", "ulimit -v " + std::to_string(mb * 1024) + " && exec \"$0\" \"$@\"",
                             KestruneProgram(), "--render", out, "--size", "64x36"},
                            {"XDG_CONFIG_HOME=" + dir.Path(), "LP_NUM_THREADS=0"});
        const int status = child.Wait(60);
        ASSERT_TRUE(status == 0 || status == 1) << status << ": " << child.Stderr();
        if (status == 0)
            EXPECT_EQ(ReadFileBytes(out).compare(1, 3, "PNG"), 0);
        else
            EXPECT_FALSE(child.Stderr().empty());
    }
}
