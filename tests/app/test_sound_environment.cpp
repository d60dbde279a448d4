// The sound device's environment: which folder stands in for a missing
// XDG_RUNTIME_DIR, and a saver that finds no sound device says nothing on
// stderr unless the user asked OpenAL Soft for its messages.
#include "support/ChildProcess.h"

#include "support/KestruneProgram.h"
#include "app/SoundEnvironment.h"
#include "support/TempDir.h"
#include "x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

TEST(SoundEnvironment, OnlyTheUsersOwnFolderStandsInForTheRuntimeDir)
{
    CTempDir base;
    const uid_t me = getuid();
    const std::string own = base.Path() + "/" + std::to_string(me);
    // A folder named for another user but owned by this one is not that
    // user's; links and plain files are never taken.
    const uid_t other = me + 1;
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((base.Path() + "/" + std::to_string(other)).c_str(), 0700), 0);
    EXPECT_EQ(UserRuntimeDir(base.Path(), me), own);
    EXPECT_EQ(UserRuntimeDir(base.Path(), other), "");
    EXPECT_EQ(UserRuntimeDir(base.Path() + "/missing", me), "");

    CTempDir linked;
    ASSERT_EQ(symlink(own.c_str(), (linked.Path() + "/" + std::to_string(me)).c_str()), 0);
    EXPECT_EQ(UserRuntimeDir(linked.Path(), me), "");
    CTempDir file;
    std::ofstream(file.Path() + "/" + std::to_string(me)) << "not a folder\n";
    EXPECT_EQ(UserRuntimeDir(file.Path(), me), "");
}

namespace
{
// The lines of text that are not the program's own.
std::string ForeignLines(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, foreign;
    while (std::getline(lines, line))
        if (line.rfind("kestrune: ", 0) != 0)
            foreign += line + "\n";
    return foreign;
}
}  // namespace

// OpenAL Soft's ALSA backend on a device that does not exist fails the same
// way on any machine, as the default device does where there is no card.
TEST(SoundEnvironment, NoSoundDeviceGivesNoMessagesUnlessOpenAlIsAskedForThem)
{
    CTempDir dir;
    const std::string conf = dir.Path() + "/alsoft.conf";
    std::ofstream(conf) << "[general]\ndrivers=alsa\n[alsa]\ndevice=kestrune-no-such-device\n";
    CXvfbServer server({"160x120x24"});
    ASSERT_TRUE(server.Ok()) << server.Stderr();
    for (const char* level : {"", "1"})
    {
        SCOPED_TRACE(std::string("ALSOFT_LOGLEVEL=") + level);
        // The reduced environment a screen-saver daemon gives its programs.
        std::vector<std::string> command = {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + dir.Path(),
                                            "DISPLAY=" + server.Display(), "KESTRUNE_DEBUG_VIEWS=1",
                                            "ALSOFT_CONF=" + conf};
        if (*level)
            command.push_back(std::string("ALSOFT_LOGLEVEL=") + level);
        command.push_back(KestruneProgram());
        command.push_back("-root");
        CChildProcess saver(command);
        ASSERT_TRUE(saver.WaitForStderr("view 0 started", 30)) << saver.Stderr();
        EXPECT_NE(saver.Stderr().find("sound 1"), std::string::npos) << saver.Stderr();
        saver.Signal(SIGTERM);
        EXPECT_EQ(saver.Wait(10), 0) << saver.Stderr();
        const std::string foreign = ForeignLines(saver.Stderr());
        if (*level)
        {
            EXPECT_NE(foreign.find("ALSA lib"), std::string::npos) << saver.Stderr();
            EXPECT_NE(foreign.find("AL lib: (EE)"), std::string::npos) << saver.Stderr();
        }
        else
            EXPECT_EQ(foreign, "");
    }
}
