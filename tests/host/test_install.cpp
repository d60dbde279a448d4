// What `cmake --install` lays out, and the script with which the Debian
// package adds the saver to XScreenSaver's list of programs (run on a copy
// of /etc under $DPKG_ROOT).
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads the link itself without following it, so a relative target comes back as it is stored. A
// path that is missing or is no link gives an empty string.
std::string LinkTarget(const std::string& path)
{
    char target[PATH_MAX] = {};
    // readlink adds no terminator: the zeroed array, with its last byte held back, supplies it.
    return readlink(path.c_str(), target, sizeof(target) - 1) > 0 ? target : "";
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search resumes one character past the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
}  // namespace

TEST(Install, EverythingLandsWhereXScreenSaverAndManLook)
{
    CTempDir prefix;
    CChildProcess install({KESTRUNE_CMAKE_COMMAND, "--install", KESTRUNE_BINARY_DIR, "--prefix", prefix.Path()});
    ASSERT_EQ(install.Wait(60), 0) << install.Stderr();
    const std::string& p = prefix.Path();
    struct stat st;
    for (const char* file : {"/libexec/xscreensaver/kestrune", "/share/xscreensaver/config/kestrune.xml",
                             "/share/kestrune/media.dat", "/share/man/man6/kestrune.6x.gz",
                             "/share/kestrune/xscreensaver-programs"})
        EXPECT_EQ(stat((p + file).c_str(), &st), 0) << file;
    // The target is relative to bin, so the link still works when the whole prefix is moved.
    EXPECT_EQ(LinkTarget(p + "/bin/kestrune"), "../libexec/xscreensaver/kestrune");
    CChildProcess version({p + "/bin/kestrune", "--version"});
    EXPECT_EQ(version.Wait(10), 0);
    // With position 0, rfind can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(version.Stdout().rfind("kestrune ", 0), 0u);
    // The theme for MATE and Xfce runs the installed hack (its only hint:
    // the Screensaver category is no main menu category, as it must be).
    const std::string desktop = ReadFileBytes(p + "/share/applications/screensavers/kestrune.desktop");
    // The newlines at both ends pin a whole line, and the first one keeps "Exec=" from matching
    // inside "TryExec=".
    EXPECT_NE(desktop.find("\nExec=" + p + "/libexec/xscreensaver/kestrune --root\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nTryExec=" + p + "/libexec/xscreensaver/kestrune\n"), std::string::npos) << desktop;
    CChildProcess validate({"desktop-file-validate", p + "/share/applications/screensavers/kestrune.desktop"});
    EXPECT_EQ(validate.Wait(10), 0) << validate.Stdout();
    // Warnings need not change the validator's exit status, so its output is searched as well.
    EXPECT_EQ(validate.Stdout().find("error:"), std::string::npos) << validate.Stdout();
    EXPECT_EQ(validate.Stdout().find("warning:"), std::string::npos) << validate.Stdout();
    // Where man is not installed the page goes unchecked and the test can still pass.
    if (std::system("command -v man >/dev/null 2>&1") == 0)
    {
        // With cat as the pager man writes the page to the pipe and ends, instead of waiting for a
        // key.
        CChildProcess man({"man", "-l", p + "/share/man/man6/kestrune.6x.gz"}, {"MANPAGER=cat", "PAGER=cat"});
        EXPECT_EQ(man.Wait(20), 0);
        for (const char* section : {"SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT", "-delay", "--configure"})
            EXPECT_NE(man.Stdout().find(section), std::string::npos) << section;
    }
}

namespace
{
// Each test gets its own /etc tree with XScreenSaver as a link to the list without GL. The tests
// change that tree through Script() and look at the outcome through the link.
class ProgramsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Dir = m_Root.Path() + "/etc/X11/app-defaults";
        // The folder has to exist before WriteDefaults, because a stream creates files but no
        // folders.
        ASSERT_EQ(std::system(("mkdir -p '" + m_Dir + "'").c_str()), 0);
        WriteDefaults("XScreenSaver-nogl", "maze");
        ASSERT_EQ(symlink("XScreenSaver-nogl", (m_Dir + "/XScreenSaver").c_str()), 0);
    }
    // A small defaults file in XScreenSaver's form with one program.
    void WriteDefaults(const std::string& name, const std::string& program)
    {
        // The program's entry ends in a literal \n, and a backslash at the line's end continues
        // the resource. The timeout after it lets a test see that the rest of the file survives an
        // edit.
        std::ofstream(m_Dir + "/" + name) << "*mode:\t\t\trandom\n*programs:\t\t\t\t\\\n\t\t\t\t" << program
                                          << " --root\t\t\t\t    \\n\\\n\n*timeout:\t\t0:10:00\n";
    }
    // Returns the script's exit status and keeps its error output in m_Stderr, which holds the
    // last run only.
    int Script(const std::string& action)
    {
        const std::string script = std::string(KESTRUNE_SOURCE_DIR) + "/packaging/xscreensaver-programs.sh";
        CChildProcess run({"sh", script, action}, {"DPKG_ROOT=" + m_Root.Path()});
        const int status = run.Wait(10);
        m_Stderr = run.Stderr();
        return status;
    }
    // Opens the file through the link, so the text is that of whichever list the link names at the
    // moment.
    std::string Defaults() const { return ReadFileBytes(m_Dir + "/XScreenSaver"); }

    CTempDir m_Root;
    std::string m_Dir;
    std::string m_Stderr;
};
}  // namespace

TEST_F(ProgramsListTest, AddPutsKestruneFirstAndRemoveRestoresTheLink)
{
    ASSERT_EQ(Script("add"), 0) << m_Stderr;
    EXPECT_EQ(LinkTarget(m_Dir + "/XScreenSaver"), "XScreenSaver-kestrune");
    const std::string list = Defaults();
    // The new entry must stand directly after the resource's header, ahead of maze.
    EXPECT_NE(list.find("*programs:\t\t\t\t\\\n  GL: \t\t\t\tkestrune --root\t\t\t\t    \\n\\\n\t\t\t\tmaze --root"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("*timeout:"), std::string::npos);
    // Again (a trigger): still one entry.
    ASSERT_EQ(Script("add"), 0);
    EXPECT_EQ(Count(Defaults(), "kestrune --root"), 1);

    ASSERT_EQ(Script("remove"), 0);
    EXPECT_EQ(LinkTarget(m_Dir + "/XScreenSaver"), "XScreenSaver-nogl");
    struct stat st;
    EXPECT_NE(stat((m_Dir + "/XScreenSaver-kestrune").c_str(), &st), 0);
}

TEST_F(ProgramsListTest, TheGlDefaultsWinAndAnAdministratorsFileIsLeftAlone)
{
    // xscreensaver-gl arrives after us (its own script leaves our link be);
    // the trigger runs the script again, and the GL list is the one to extend.
    ASSERT_EQ(Script("add"), 0);
    // The link still names the list made from the nogl file here, so the second add has to start
    // again from the GL file.
    WriteDefaults("XScreenSaver-gl", "gears");
    ASSERT_EQ(Script("add"), 0);
    EXPECT_NE(Defaults().find("gears --root"), std::string::npos);
    EXPECT_EQ(Defaults().find("maze --root"), std::string::npos);
    ASSERT_EQ(Script("remove"), 0);
    // The link named the nogl list before the first add, yet remove picks the GL list now that
    // there is one.
    EXPECT_EQ(LinkTarget(m_Dir + "/XScreenSaver"), "XScreenSaver-gl");

    // Without this the next write would go through the link into XScreenSaver-gl and leave the
    // link in place.
    unlink((m_Dir + "/XScreenSaver").c_str());
    WriteDefaults("XScreenSaver", "own");
    // Leaving the file alone counts as success: the status is 0 and only the message tells.
    ASSERT_EQ(Script("add"), 0);
    EXPECT_NE(m_Stderr.find("is not a link"), std::string::npos);
    EXPECT_EQ(Count(Defaults(), "kestrune"), 0);
}

TEST_F(ProgramsListTest, WithoutXScreenSaverThereIsNothingToDo)
{
    unlink((m_Dir + "/XScreenSaver").c_str());
    unlink((m_Dir + "/XScreenSaver-nogl").c_str());
    ASSERT_EQ(Script("add"), 0);
    struct stat st;
    // lstat does not follow links, so even a dangling link left by the script would be noticed.
    EXPECT_NE(lstat((m_Dir + "/XScreenSaver").c_str(), &st), 0);
}
