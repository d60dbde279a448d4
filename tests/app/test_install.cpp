// What `cmake --install` lays out: the program where XScreenSaver, MATE and
// man find it, and nothing under etc (no file of another program changed);
// and that the installed program finds its pack and its sheet module under
// whatever prefix it was installed.
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/KestruneProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string LinkTarget(const std::string& path)
{
    char target[PATH_MAX] = {};
    return readlink(path.c_str(), target, sizeof(target) - 1) > 0 ? target : "";
}

// Installs the build tree under prefix; "" when that worked, else why not.
std::string Install(const std::string& prefix)
{
    CChildProcess install({KESTRUNE_CMAKE_COMMAND, "--install", KESTRUNE_BINARY_DIR, "--prefix", prefix});
    return install.Wait(60) == 0 ? std::string() : "cmake --install failed: " + install.Stderr();
}
}  // namespace

TEST(Install, EverythingLandsWhereXScreenSaverAndManLook)
{
    CTempDir prefix;
    ASSERT_EQ(Install(prefix.Path()), "");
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

TEST(Install, TheInstalledProgramFindsItsPackAndSheetModuleUnderAnyPrefix)
{
    // A prefix other than the configured one, reached through bin/kestrune.
    CTempDir prefix;
    ASSERT_EQ(Install(prefix.Path()), "");
    const std::string program = prefix.Path() + "/bin/kestrune";
    const std::string pack = prefix.Path() + "/" + KESTRUNE_INSTALL_DATA_DIR + "/media.dat";
    const std::string module = prefix.Path() + "/" + KESTRUNE_INSTALL_MODULE_DIR + "/kestrune-sheet.so";
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + prefix.Path(), "DISPLAY=", "WAYLAND_DISPLAY="};

    CChildProcess help({program, "--help"}, env);
    ASSERT_EQ(help.Wait(10), 0);
    EXPECT_NE(help.Stdout().find("\n  " + pack + "\n"), std::string::npos) << help.Stdout();

    // The installed pack draws the same frame as the build tree's.
    const std::vector<std::string> frame = {"--size", "64x36", "--start-time", "5"};
    const std::string installed = prefix.Path() + "/installed.png", built = prefix.Path() + "/built.png";
    for (const auto& [exe, out] : {std::pair{program, installed}, std::pair{KestruneProgram(), built}})
    {
        std::vector<std::string> args = {exe, "--render", out};
        args.insert(args.end(), frame.begin(), frame.end());
        CChildProcess render(args, env);
        ASSERT_EQ(render.Wait(30), 0) << render.Stderr();
        EXPECT_EQ(render.Stderr(), "") << exe;
    }
    EXPECT_GT(ReadFileBytes(installed).size(), 8u);
    EXPECT_TRUE(ReadFileBytes(installed) == ReadFileBytes(built)) << "the installed program drew another frame";

    // The sheet module loads; only the missing display stops the sheet.
    CChildProcess configure({program, "--configure"}, env);
    EXPECT_EQ(configure.Wait(20), 1);
    EXPECT_NE(configure.Stderr().find("cannot open display"), std::string::npos) << configure.Stderr();

    // Damaged, both are named by their place under this prefix, which shows
    // that it was these files that were read.
    std::ofstream(pack, std::ios::trunc) << "not a zip archive";
    std::ofstream(module, std::ios::trunc) << "not a module";
    CChildProcess damagedPack({program, "--render", installed, "--size", "64x36"}, env);
    EXPECT_EQ(damagedPack.Wait(30), 0);
    EXPECT_NE(damagedPack.Stderr().find("cannot read the media pack " + pack + " (not a zip archive)"),
              std::string::npos) << damagedPack.Stderr();
    CChildProcess damagedModule({program, "--configure"}, env);
    EXPECT_EQ(damagedModule.Wait(20), 1);
    EXPECT_NE(damagedModule.Stderr().find(module), std::string::npos) << damagedModule.Stderr();
}
