// The kestrune program without a display: exit statuses and messages of bad
// command lines, --help, offscreen rendering to PNG, and running out of
// memory.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "host/KestruneProgram.h"
#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
