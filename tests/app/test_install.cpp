// What `cmake --install` lays out: the program where XScreenSaver, MATE and
// man find it, and nothing under etc (no file of another program changed).
#include "support/ChildProcess.h"
#include "support/FileBytes.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string LinkTarget(const std::string& path)
{
    char target[PATH_MAX] = {};
    return readlink(path.c_str(), target, sizeof(target) - 1) > 0 ? target : "";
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
                             "/share/doc/kestrune/copyright", "/share/doc/kestrune-data/changelog.gz"})
        EXPECT_EQ(stat((p + file).c_str(), &st), 0) << file;
    EXPECT_EQ(LinkTarget(p + "/bin/kestrune"), "../libexec/xscreensaver/kestrune");
    EXPECT_NE(stat((p + "/etc").c_str(), &st), 0);
    CChildProcess version({p + "/bin/kestrune", "--version"});
    EXPECT_EQ(version.Wait(10), 0);
    EXPECT_EQ(version.Stdout().rfind("kestrune ", 0), 0u);
    // The theme for MATE and Xfce runs the installed hack (its only hint:
    // the Screensaver category is no main menu category, as it must be).
    const std::string desktop = ReadFileBytes(p + "/share/applications/screensavers/kestrune.desktop");
    EXPECT_NE(desktop.find("\nExec=" + p + "/libexec/xscreensaver/kestrune --root\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nTryExec=" + p + "/libexec/xscreensaver/kestrune\n"), std::string::npos) << desktop;
    CChildProcess validate({"desktop-file-validate", p + "/share/applications/screensavers/kestrune.desktop"});
    EXPECT_EQ(validate.Wait(10), 0) << validate.Stdout();
    EXPECT_EQ(validate.Stdout().find("error:"), std::string::npos) << validate.Stdout();
    EXPECT_EQ(validate.Stdout().find("warning:"), std::string::npos) << validate.Stdout();
    // The idle daemon's user unit starts the installed program.
    const std::string unit = ReadFileBytes(p + "/lib/systemd/user/kestrune-daemon.service");
    EXPECT_NE(unit.find("\nExecStart=" + p + "/libexec/xscreensaver/kestrune --daemon\n"), std::string::npos) << unit;
    if (std::system("command -v man >/dev/null 2>&1") == 0)
    {
        CChildProcess man({"man", "-l", p + "/share/man/man6/kestrune.6x.gz"}, {"MANPAGER=cat", "PAGER=cat"});
        EXPECT_EQ(man.Wait(20), 0);
        for (const char* section : {"SYNOPSIS", "OPTIONS", "FILES", "ENVIRONMENT", "-delay", "--configure", "--register", "--daemon"})
            EXPECT_NE(man.Stdout().find(section), std::string::npos) << section;
    }
}
