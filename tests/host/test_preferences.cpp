// The preferences: what readDefaults makes of a store file, what
// writeDefaults leaves on disk, and that a write replaces the file whole.
#include "host/Bundle.h"
#include "host/KestruneScreenSaverView.h"
#include "host/ScreenSaverDefaults.h"

#include "support/TempDir.h"
#include "support/FileBytes.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Keeps the store in a temporary folder, so the tests neither read nor change the user's own
// preferences. Tests write raw text with WriteStore and see through Read() what a new view makes
// of it.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the path is asked for, since the path is built from this variable.
        setenv("XDG_CONFIG_HOME", m_Config.Path().c_str(), 1);
        m_Path = ScreenSaverDefaults::pathForModule(CBundle::mainBundle().bundleIdentifier());
    }
    void WriteStore(const std::string& text)
    {
        // The result is ignored because the folder already exists from the second call on.
        mkdir((m_Config.Path() + "/kestrune").c_str(), 0700);
        std::ofstream(m_Path, std::ios::binary) << text;
    }
    std::string ReadStore() const { return ReadFileBytes(m_Path); }
    // readDefaults on a view that was never given a context: it touches only
    // the store and the record.
    SCONFIG Read()
    {
        KestruneScreenSaverView view(SViewTarget{nullptr, nullptr, 0});
        // No test expects a negative volume, so a leftover -5 would show up as a failure.
        view.MutableSettings().m_nSoundVolume = -5;  // readDefaults resets first
        view.readDefaults();
        return view.Settings();
    }

    CTempDir m_Config;
    std::string m_Path;
};
}  // namespace

TEST_F(PreferencesTest, ReadDefaults)
{
    // "SoundVolume" decides whether the two sound settings are read at all, and one malformed line
    // discards the valid ones too. 4294967346 is 2^32 + 50, so its low 32 bits give 50, whereas
    // the number of twenty digits does not fit 64 bits and counts as garbled. An EnableSounds of
    // -1 is kept as it is, not turned into 1.
    struct
    {
        const char* text;  // null: no file
        int enable;
        int volume;
        int batteryFps;
    } cases[] = {
        {nullptr, 1, 30, 15},                                      // a fresh store
        {"SoundVolume=50\n", 0, 50, 15},                           // "EnableSounds" absent reads 0
        {"EnableSounds=0\n", 1, 30, 15},                           // read only with "SoundVolume"
        {"EnableSounds=1\nSoundVolume=70\n", 1, 70, 15},
        {"# saved\n\n  SoundVolume = 20 \r\nEnableSounds=1", 1, 20, 15},
        {"SoundVolume=4294967346\nEnableSounds=-1\n", -1, 50, 15}, // truncated to 32 bits
        {"SoundVolume=50\nEnableSounds=yes\n", 1, 30, 15},         // garbled: no preferences
        {"SoundVolume=50\nthis is not a setting\n", 1, 30, 15},
        {"SoundVolume=99999999999999999999\n", 1, 30, 15},
        {"", 1, 30, 15},
        // The battery's frame rate is read whenever it is there, brought
        // into 1 to 60; absent, it keeps its default.
        {"BatteryFrameRate=8\n", 1, 30, 8},
        {"BatteryFrameRate=0\nSoundVolume=40\nEnableSounds=1\n", 1, 40, 1},
        {"BatteryFrameRate=500\n", 1, 30, 60},
    };
    for (const auto& c : cases)
    {
        // Removes the previous row's file, so that a null text really means no file, which is a
        // different case from an empty one.
        unlink(m_Path.c_str());
        if (c.text)
            WriteStore(c.text);
        SCONFIG config = Read();
        EXPECT_EQ(config.m_nEnableSounds, c.enable) << (c.text ? c.text : "(no file)");
        EXPECT_EQ(config.m_nSoundVolume, c.volume) << (c.text ? c.text : "(no file)");
        EXPECT_EQ(config.m_nBatteryFrameRate, c.batteryFps) << (c.text ? c.text : "(no file)");
        // No row stores these two, so they must come out at their defaults whatever else the file
        // holds.
        EXPECT_EQ(config.m_nVelocity, 30);
        EXPECT_EQ(config.m_nFog, 1);
    }
}

TEST_F(PreferencesTest, UnreadableOrBinaryStoreReadsAsNoPreferences)
{
    // The explicit length carries the text past the zero byte: 15 characters, the zero and 15 more
    // make 31. Without it the string would end after the first line and read as a valid volume of
    // 50.
    WriteStore(std::string("SoundVolume=50\n\0EnableSounds=1\n", 31));
    EXPECT_EQ(Read().m_nSoundVolume, 30);
    unlink(m_Path.c_str());
    // The file must be unlinked first or mkdir would fail. Linux lets a folder be opened for
    // reading, so the failure may come only with the first read.
    mkdir(m_Path.c_str(), 0700);  // a folder where the file should be
    EXPECT_EQ(Read().m_nSoundVolume, 30);
}

TEST_F(PreferencesTest, RunOverridesNeverReachTheRecordReadOrTheStore)
{
    WriteStore("SoundVolume=50\nEnableSounds=1\n");
    // Declared before the view, which is given its address, so that it outlives the view.
    SSettingOverrides overrides;
    overrides.Set(0, 80);  // --volume 80
    overrides.Set(1, 0);   // --no-sound, or the silence of --render
    KestruneScreenSaverView view(SViewTarget{nullptr, nullptr, 0});
    view.setSettingOverrides(&overrides);
    view.readDefaults();
    EXPECT_EQ(view.Settings().m_nSoundVolume, 50);
    EXPECT_EQ(view.Settings().m_nEnableSounds, 1);
    // Written while the overrides are still set. The Read() calls below use new views without
    // overrides, so they show what reached the disk.
    ASSERT_TRUE(view.writeDefaults());
    EXPECT_EQ(Read().m_nSoundVolume, 50);
    EXPECT_EQ(Read().m_nEnableSounds, 1);
}

TEST_F(PreferencesTest, VolumeOutsideItsRangeIsClampedOnRead)
{
    // Both ends of the range, 0 and 100, are valid themselves and pass unchanged. 2147483647 is
    // the largest 32-bit value, so no truncation comes before the clamping.
    struct
    {
        const char* text;
        int volume;
    } cases[] = {{"SoundVolume=1000\n", 100}, {"SoundVolume=-7\n", 0}, {"SoundVolume=2147483647\n", 100},
                 {"SoundVolume=100\n", 100}, {"SoundVolume=0\n", 0}};
    for (const auto& c : cases)
    {
        WriteStore(c.text);
        EXPECT_EQ(Read().m_nSoundVolume, c.volume) << c.text;
    }
}

TEST_F(PreferencesTest, HugeStoreReadsAsNoPreferences)
{
    std::string text = "SoundVolume=50\nEnableSounds=0\n";
    // The settings stand at the start and comment lines are allowed, so only the size can be the
    // reason for refusing them. A reader that cut the file short and used the beginning would give
    // 50 and 0 instead of the defaults.
    while (text.size() < 200 * 1024)
        text += "# padding padding padding padding padding padding padding padding\n";
    WriteStore(text);
    EXPECT_EQ(Read().m_nSoundVolume, 30);
    EXPECT_EQ(Read().m_nEnableSounds, 1);
}

TEST_F(PreferencesTest, WriteDefaultsAfterResetStoresTheDefaultsAndReadsBack)
{
    // Both values differ from the defaults, so a write that did nothing would be noticed.
    WriteStore("SoundVolume=5\nEnableSounds=0\nOther=7\n");
    KestruneScreenSaverView view(SViewTarget{nullptr, nullptr, 0});
    view.MutableSettings().Reset();
    view.writeDefaults();
    // Asks the store directly, because the view's record has no place for a foreign key such as
    // "Other".
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    EXPECT_EQ(store.integerForKey("SoundVolume"), 30);
    EXPECT_EQ(store.integerForKey("EnableSounds"), 1);
    EXPECT_EQ(store.integerForKey("BatteryFrameRate"), 15);
    EXPECT_EQ(store.integerForKey("Other"), 7);  // keys of others survive

    view.MutableSettings().m_nSoundVolume = 64;
    view.MutableSettings().m_nEnableSounds = 0;
    view.writeDefaults();
    SCONFIG config = Read();
    EXPECT_EQ(config.m_nSoundVolume, 64);
    EXPECT_EQ(config.m_nEnableSounds, 0);
}

TEST_F(PreferencesTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    WriteStore("SoundVolume=50\nEnableSounds=1\n");
    // A second name for the old file: written in place, it would change too.
    const std::string keep = m_Config.Path() + "/old";
    // A replaced file is a new inode, while this hard link goes on naming the old one with its old
    // bytes.
    ASSERT_EQ(link(m_Path.c_str(), keep.c_str()), 0);

    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
    store.setInteger(10, "SoundVolume");
    ASSERT_TRUE(store.synchronize());

    EXPECT_EQ(ReadFileBytes(keep), "SoundVolume=50\nEnableSounds=1\n");
    EXPECT_EQ(Read().m_nSoundVolume, 10);

    struct stat st;
    ASSERT_EQ(stat(m_Path.c_str(), &st), 0);
    // WriteStore leaves the mode to the umask, so owner-only access must come from the
    // replacement.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    DIR* dir = opendir((m_Config.Path() + "/kestrune").c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    // Passes over names with a leading dot, "." and ".." among them. The hard link lies one folder
    // up, so the store is the one entry expected.
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            ++entries;
    closedir(dir);
    EXPECT_EQ(entries, 1);
}

TEST_F(PreferencesTest, WriteMakesTheFoldersAndFailsCleanlyWhereItCannot)
{
    // WriteStore was not called, so the kestrune folder does not exist yet and synchronize has to
    // make it.
    ScreenSaverDefaults store = ScreenSaverDefaults::defaultsForModuleWithName("some.module");
    store.setInteger(1, "A");
    EXPECT_TRUE(store.synchronize());
    // A new object has only the file to read from, which shows that the value reached the disk.
    EXPECT_EQ(ScreenSaverDefaults::defaultsForModuleWithName("some.module").integerForKey("A"), 1);

    // A file where the folder should be.
    setenv("XDG_CONFIG_HOME", (m_Config.Path() + "/kestrune/some.module.conf").c_str(), 1);
    // The configuration folder is now the regular file written above, so no folder can be made
    // beneath it.
    ScreenSaverDefaults blocked = ScreenSaverDefaults::defaultsForModuleWithName("x");
    blocked.setInteger(1, "A");
    EXPECT_FALSE(blocked.synchronize());
}

TEST_F(PreferencesTest, KillDuringAWriteLeavesTheOldOrTheNewFileWhole)
{
    // The comparison below is byte for byte, so the heading line and the order of the keys must
    // match what synchronize writes.
    const std::string a = "# Kestrune preferences\nEnableSounds=1\nSoundVolume=11\n";
    const std::string b = "# Kestrune preferences\nEnableSounds=0\nSoundVolume=99\n";
    // The file starts out as one of the two contents, so a kill before the first write finishes
    // also finds a whole file.
    WriteStore(a);
    unsigned seed = 12345;
    for (int round = 0; round < 30; ++round)
    {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        // The child never leaves this loop, so it cannot run on into the rest of the test.
        if (writer == 0)
        {
            // Writes the two contents in turn until killed.
            for (int i = 0;; ++i)
            {
                ScreenSaverDefaults store =
                    ScreenSaverDefaults::defaultsForModuleWithName(CBundle::mainBundle().bundleIdentifier());
                // Even turns produce the first content (11, sounds on), odd turns the second (99,
                // sounds off).
                store.setInteger(i % 2 ? 99 : 11, "SoundVolume");
                store.setInteger(i % 2 ? 0 : 1, "EnableSounds");
                store.synchronize();
            }
        }
        // Waits from 2 to just under 22 ms, so the kills fall at different points of a write. The
        // fixed seed repeats the same delays in each run.
        usleep(2000 + rand_r(&seed) % 20000);
        kill(writer, SIGKILL);
        // Reaps the child and makes sure it is gone before the file is read, so no write is still
        // under way.
        waitpid(writer, nullptr, 0);
        const std::string text = ReadStore();
        EXPECT_TRUE(text == a || text == b) << "round " << round << ": " << text;
    }
}
