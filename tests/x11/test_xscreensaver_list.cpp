// `kestrune --register`: the entry joins the programs list of
// ~/.xscreensaver, first, with every other byte of the file kept; a list
// that names the program already is left alone; the file is replaced whole.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "support/KestruneProgram.h"
#include "support/TempDir.h"
#include "platform/x11/XScreenSaverList.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const std::string kEntry = "  GL: kestrune --root \\n\\\n";

// Part of a file as xscreensaver-settings writes it.
const std::string kHead = "# XScreenSaver Preferences File\n\ntimeout:\t0:10:00\nmode:\t\trandom\n\n";
const std::string kKey = "programs:\t\t\t\t\t\t\t\t      \\\n";
const std::string kList = "\t\t\t\tmaze -root\t\t\t\t    \\n\\\n"
                          "- GL: \t\t\t\tatunnel -root\t\t\t\t    \\n\\\n"
                          "  \"Qix (solid)\" \tqix -root -solid\t\t      \\\n"
                          "\t\t\t\t-segments 100\t\t\t    \\n\\\n\n";
const std::string kTail = "\npointerHysteresis: 10\n";
}  // namespace

TEST(XScreenSaverList, TheEntryComesFirstAndEveryOtherByteStays)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        // xscreensaver-settings's own form: a line of its own after the key.
        {kHead + kKey + kList + kTail, kHead + kKey + kEntry + kList + kTail},
        // A value that starts on the key's line.
        {"programs: maze -root \\n\\\n  gears -root \\n\n", "programs:\t\\\n" + kEntry + "\t maze -root \\n\\\n  gears -root \\n\n"},
        {"programs:\n", "programs:\t\\\n" + kEntry + "\t\n"},
        // No list (XScreenSaver then lists its own programs after ours), or no file.
        {"mode: one\nselected: 3", "mode: one\nselected: 4\nprograms:\t\\\n" + kEntry + "\n"},
        {"", "programs:\t\\\n" + kEntry + "\n"},
        // "programs" only as a key of its own, not inside another line.
        {"textProgram: programs: x\n", "textProgram: programs: x\nprograms:\t\\\n" + kEntry + "\n"},
        {"kestrune-like: 1\nprograms: \\\n  kestrune-old -root \\n\n",
         "kestrune-like: 1\nprograms: \\\n" + kEntry + "  kestrune-old -root \\n\n"},
    };
    for (const auto& c : cases)
    {
        std::string out;
        ASSERT_TRUE(AddToProgramsList(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

// "selected:" counts into the list from 0: with Kestrune first it gains one,
// wherever it stands, and only as a resource of its own.
TEST(XScreenSaverList, TheSelectedProgramStaysTheSame)
{
    const std::string list = "programs: \\\n  maze -root \\n\\\n  molecule -root \\n\n";
    const std::string added = "programs: \\\n" + kEntry + "  maze -root \\n\\\n  molecule -root \\n\n";
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"mode: one\nselected:\t1\n" + list, "mode: one\nselected:\t2\n" + added},
        {list + "selected: 0 \n", added + "selected: 1 \n"},
        {"selected: 9\nselected: 99\n" + list, "selected: 10\nselected: 100\n" + added},
        // None selected, or not a count: left alone.
        {"selected: -1\n" + list, "selected: -1\n" + added},
        {"selected: one\nselected:\n" + list, "selected: one\nselected:\n" + added},
        // Other keys, and a programs entry's continuation line.
        {"textselected: 1\nselectedX: 1\n" + list, "textselected: 1\nselectedX: 1\n" + added},
        {"programs: \\\n  xmatrix \\\nselected: 1 \\n\n",
         "programs: \\\n" + kEntry + "  xmatrix \\\nselected: 1 \\n\n"},
    };
    for (const auto& c : cases)
    {
        std::string out;
        ASSERT_TRUE(AddToProgramsList(c.in, out)) << c.in;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(XScreenSaverList, AListThatNamesTheProgramIsLeftAlone)
{
    for (const std::string& text :
         {kHead + kKey + kList.substr(0, kList.size() - 1) + "  GL: kestrune -root -fps \\n\\\n\n",
          kKey + "- GL: \t\"Kestrune\" /usr/libexec/xscreensaver/kestrune --root \\n\\\n" + kList,
          std::string("programs: maze \\n kestrune\n"),
          kKey + "  \"Qix\" qix -root \\\n\t\t-solid \\n\\\n  kestrune --root \\n\n"})
    {
        std::string out = "untouched";
        EXPECT_FALSE(AddToProgramsList(text, out)) << text;
        EXPECT_EQ(out, "untouched");
    }
}

namespace
{
class RegisterTest : public ::testing::Test
{
protected:
    int Register()
    {
        CChildProcess run({KestruneProgram(), "--register"}, {"HOME=" + m_Home.Path(), "DISPLAY="});
        const int status = run.Wait(10);
        m_Out = run.Stdout() + run.Stderr();
        return status;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(m_Home.Path().c_str());
        while (dirent* e = dir ? readdir(dir) : nullptr)
            if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2)
                names.push_back(e->d_name);
        if (dir)
            closedir(dir);
        return names;
    }
    std::string File() const { return m_Home.Path() + "/.xscreensaver"; }

    CTempDir m_Home;
    std::string m_Out;
};
}  // namespace

TEST_F(RegisterTest, ReplacesTheFileWholeKeepingItsModeAndSaysSoOnce)
{
    std::ofstream(File()) << kHead + kKey + kList;
    chmod(File().c_str(), 0640);
    struct stat before, after;
    ASSERT_EQ(stat(File().c_str(), &before), 0);
    ASSERT_EQ(Register(), 0) << m_Out;
    EXPECT_NE(m_Out.find("xscreensaver-settings"), std::string::npos) << m_Out;
    EXPECT_EQ(ReadFileBytes(File()), kHead + kKey + kEntry + kList);
    ASSERT_EQ(stat(File().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not renamed over";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // No temporary left beside it; a second run changes nothing.
    EXPECT_EQ(Names(), std::vector<std::string>{".xscreensaver"});
    ASSERT_EQ(Register(), 0) << m_Out;
    EXPECT_NE(m_Out.find("already lists Kestrune"), std::string::npos) << m_Out;
    EXPECT_EQ(ReadFileBytes(File()), kHead + kKey + kEntry + kList);
}

TEST_F(RegisterTest, ALinkedFileStaysALinkAndFailuresLeaveTheFileAlone)
{
    CTempDir dotfiles;
    const std::string target = dotfiles.Path() + "/xscreensaver";
    std::ofstream(target) << "programs: maze -root\n";
    ASSERT_EQ(symlink(target.c_str(), File().c_str()), 0);
    ASSERT_EQ(Register(), 0) << m_Out;
    char link[4096] = {};
    EXPECT_GT(readlink(File().c_str(), link, sizeof(link) - 1), 0);
    EXPECT_EQ(std::string(link), target);
    EXPECT_EQ(ReadFileBytes(target), "programs:\t\\\n" + kEntry + "\t maze -root\n");

    // A folder where the file should be, and a folder that cannot be written
    // (which root may write anyway).
    unlink(File().c_str());
    mkdir(File().c_str(), 0755);
    EXPECT_EQ(Register(), 1);
    EXPECT_NE(m_Out.find("cannot read"), std::string::npos) << m_Out;
    rmdir(File().c_str());
    if (getuid() != 0)
    {
        std::ofstream(File()) << "mode: one\n";
        chmod(m_Home.Path().c_str(), 0500);
        EXPECT_EQ(Register(), 1);
        EXPECT_NE(m_Out.find("cannot write"), std::string::npos) << m_Out;
        chmod(m_Home.Path().c_str(), 0700);
        EXPECT_EQ(ReadFileBytes(File()), "mode: one\n");
    }
}
