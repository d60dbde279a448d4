// What reaches the speakers, read back from OpenAL Soft's wave file: the
// master gain and the pan, and when the saver opens the device at all.
#include "core/Drawer.h"
#include "core/ScreenSaver.h"
#include "resources/PackReader.h"
#include "sound/AmbientSound.h"
#include "sound/SoundLayer.h"

#include "AudioTest.h"
#include "support/GLTestContext.h"
#include "support/SceneTexts.h"
#include "support/TestPack.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
// A 0.15 s square wave at a quarter of full scale, at the device's rate.
const std::string kTone = MakeWav(1, 16, 44100, 6615);

class PlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (NoAudioDevice())
            GTEST_SKIP() << "no audio device in this run";
        m_pPack.reset(new CTestPack({{"tone.wav", kTone}}));
        ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    }
    void TearDown() override
    {
        sndDone();
        CPackReader::Done();
    }

    // Opens the layer, plays the tone once to its end and closes the layer,
    // so that the wave file is complete. A pan outside [-1, 1] leaves the
    // sound at the listener.
    static SWaveOut PlayTone(float masterGain, float pan = 2.0f)
    {
        SWaveOut wave;
        EXPECT_TRUE(sndInit());
        sndSetMasterVolume(masterGain);
        int handle = sndCreate("tone.wav", 0);
        EXPECT_GE(handle, 0);
        if (pan <= 1.0f)
            sndSetPan(handle, pan);
        sndPlay(handle, false);
        for (int i = 0; i < 50 && sndIsPlaying(handle); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(sndIsPlaying(handle));
        sndDone();
        EXPECT_TRUE(ReadWaveOut(&wave));
        EXPECT_EQ(wave.m_nChannels, 2);
        return wave;
    }

    static int ChannelPeak(const SWaveOut& wave, int channel)
    {
        int peak = 0;
        for (size_t i = channel; i < wave.m_Samples.size(); i += 2)
            peak = std::max(peak, std::abs(static_cast<int>(wave.m_Samples[i])));
        return peak;
    }

    std::unique_ptr<CTestPack> m_pPack;
};
}  // namespace

TEST_F(PlaybackTest, MasterGainScalesTheOutput)
{
    int full = PeakOf(PlayTone(1.0f));
    int reduced = PeakOf(PlayTone(0.3f));
    int muted = PeakOf(PlayTone(0.0f));
    // The tone is a quarter of full scale, spread over two channels.
    ASSERT_GT(full, 3000);
    EXPECT_NEAR(static_cast<double>(reduced) / full, 0.3, 0.02);
    EXPECT_EQ(muted, 0);
}

TEST_F(PlaybackTest, PanMovesTheSoundBetweenTheChannels)
{
    SWaveOut right = PlayTone(1.0f, 1.0f);
    EXPECT_GT(ChannelPeak(right, 1), 3 * ChannelPeak(right, 0));
    SWaveOut left = PlayTone(1.0f, -1.0f);
    EXPECT_GT(ChannelPeak(left, 0), 3 * ChannelPeak(left, 1));
}

TEST_F(PlaybackTest, SaverOpensTheDeviceOnlyWhereSoundBelongs)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    struct SCase
    {
        const char* m_pName;
        int m_nEnableSounds;
        bool m_bPreview, m_bMainScreen, m_bOpened;
    } cases[] = {
        {"main display", 1, false, true, true},
        {"sounds disabled", 0, false, true, false},
        {"preview", 1, true, true, false},
        {"other display", 1, false, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        std::remove(WaveOutPath().c_str());
        SCONFIG config;
        config.m_nEnableSounds = c.m_nEnableSounds;
        config.m_bPreview = c.m_bPreview;
        config.m_bMainScreen = c.m_bMainScreen;
        config.m_nSoundVolume = 30;
        CScreenSaver saver;
        ASSERT_TRUE(saver.Init(&config));
        EXPECT_EQ(access(WaveOutPath().c_str(), F_OK) == 0, c.m_bOpened);
        EXPECT_EQ(AmbientSound.IsInitialized(), c.m_bOpened);
        if (c.m_bOpened)
        {
            float gain = -1;
            alGetListenerf(AL_GAIN, &gain);
            EXPECT_FLOAT_EQ(gain, 0.3f);
            EXPECT_TRUE(sndMakeCurrentContext());
        }
        saver.Draw();
        saver.Done();
        EXPECT_FALSE(AmbientSound.IsInitialized());
        EXPECT_FALSE(sndMakeCurrentContext());
    }
}

// Views come and go beside the main display's (monitors plugged in and
// out): only the saver that started the sound stops it.
TEST_F(PlaybackTest, OnlyTheSaverThatStartedTheSoundStopsIt)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    SCONFIG mainConfig, otherConfig;
    otherConfig.m_bMainScreen = false;
    CScreenSaver main, other, late;
    ASSERT_TRUE(main.Init(&mainConfig));
    ASSERT_TRUE(other.Init(&otherConfig));
    other.Done();
    EXPECT_TRUE(AmbientSound.IsInitialized());
    ASSERT_TRUE(late.Init(&otherConfig));
    late.Draw();
    late.Done();
    EXPECT_TRUE(AmbientSound.IsInitialized());
    EXPECT_TRUE(sndMakeCurrentContext());
    main.Draw();
    main.Done();
    EXPECT_FALSE(AmbientSound.IsInitialized());
}

// The saver on the main display as it runs, heard through the device: with
// the pterodactyls' sounds in the pack the wind and the calls come out of the
// speakers; a pack without them is silent.
TEST_F(PlaybackTest, FlockIsHeardWhenThePackHasItsSounds)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    for (bool withSounds : {true, false})
    {
        SCOPED_TRACE(withSounds ? "with sounds" : "without sounds");
        std::vector<STestPackEntry> entries = {{"models/canyon.smd", SceneCanyonText()},
                                               {"models/ptero.smd", ScenePteroText()},
                                               {"models/camera.ani", SceneCameraText()}};
        if (withSounds)
            for (const char* name : {"sound/fly8bit.wav", "sound/cry8bit1.wav", "sound/cry8bit2.wav",
                                     "sound/cry8bit3.wav", "sound/wind8bit.wav", "sound/ptero8bit.wav",
                                     "sound/ptero8bit2.wav"})
                entries.push_back({name, kTone});
        m_pPack.reset(new CTestPack(entries));
        ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
        std::remove(WaveOutPath().c_str());

        SCONFIG config;
        config.m_nSoundVolume = 100;
        CScreenSaver saver;
        ASSERT_TRUE(saver.Init(&config));
        for (int i = 0; i < 20; ++i)
        {
            saver.Draw();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        saver.Done();
        SWaveOut wave;
        ASSERT_TRUE(ReadWaveOut(&wave));
        if (withSounds)
            EXPECT_GT(PeakOf(wave), 1000);
        else
            EXPECT_EQ(PeakOf(wave), 0);
    }
}

// The sound device lost while the saver runs: the wave backend's file may
// grow to 64 KB (a third of a second of sound), after which every write
// fails and OpenAL Soft reports the device disconnected. The saver goes on
// drawing, shuts its sound down cleanly (every old handle quietly does
// nothing), and its next start opens the device again.
TEST_F(PlaybackTest, LostDeviceStopsSoundAndTheNextStartReopensIt)
{
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    std::vector<STestPackEntry> entries = {{"models/canyon.smd", SceneCanyonText()},
                                           {"models/ptero.smd", ScenePteroText()},
                                           {"models/camera.ani", SceneCameraText()},
                                           {"sound/wind8bit.wav", kTone}};
    m_pPack.reset(new CTestPack(entries));
    ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
    ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    SCONFIG config;
    config.m_nSoundVolume = 100;

    rlimit unlimited;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit small = unlimited;
    small.rlim_cur = 64 * 1024;
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    CScreenSaver saver;
    ASSERT_TRUE(saver.Init(&config));
    ASSERT_TRUE(AmbientSound.IsInitialized());
    const int wind = static_cast<int>(snd::SourceArray.size()) - 1;  // the one sound there is, made 11 times
    ASSERT_GE(wind, 0);
    testing::internal::CaptureStderr();
    const double before = saver.Drawer()->GetFilteredTime();
    int frames = 0;
    for (; frames < 300 && AmbientSound.IsInitialized(); ++frames)
    {
        saver.Draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    for (int i = 0; i < 10; ++i)
        saver.Draw();
    const std::string messages = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(AmbientSound.IsInitialized()) << "after " << frames << " frames";
    EXPECT_GT(saver.Drawer()->GetFilteredTime(), before);  // still drawing
    EXPECT_TRUE(snd::SourceArray.empty());
    EXPECT_FALSE(sndMakeCurrentContext());
    EXPECT_FALSE(sndIsPlaying(wind));
    EXPECT_FALSE(sndPlay(wind, true));
    // At most OpenAL Soft's own line about the failed write.
    EXPECT_LE(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    saver.Done();

    // The next start has sound again, and it is heard.
    std::remove(WaveOutPath().c_str());
    ASSERT_TRUE(saver.Init(&config));
    EXPECT_TRUE(AmbientSound.IsInitialized());
    EXPECT_TRUE(sndMakeCurrentContext());
    for (int i = 0; i < 20; ++i)
    {
        saver.Draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    EXPECT_TRUE(sndIsPlaying(wind));
    saver.Done();
    SWaveOut wave;
    ASSERT_TRUE(ReadWaveOut(&wave));
    EXPECT_GT(PeakOf(wave), 1000);
}

// Run in its own process with KESTRUNE_TEST_NO_AUDIO set (see
// CMakeLists.txt); skipped otherwise.
TEST(NoDevice, EverythingRunsSilently)
{
    if (!NoAudioDevice())
        GTEST_SKIP() << "needs KESTRUNE_TEST_NO_AUDIO";
    CTestPack pack({{"tone.wav", kTone}});
    ASSERT_TRUE(pack.Ok()) << pack.Error();
    ASSERT_TRUE(CPackReader::Init(pack.Path().c_str()));

    EXPECT_FALSE(sndInit());
    EXPECT_EQ(sndCreate("tone.wav", 1), -1);
    EXPECT_TRUE(snd::NameArray.empty());
    EXPECT_TRUE(sndSetMasterVolume(0.5f));
    const float v[3] = {0, 0, 1};
    sndSetListenerPos(v, v, v);
    EXPECT_FALSE(sndIsPlaying(0));
    EXPECT_FALSE(sndMakeCurrentContext());
    sndDone();

    // The saver starts and stops as usual.
    CGLTestContext gl;
    ASSERT_TRUE(gl.Ok());
    SCONFIG config;
    CScreenSaver saver;
    EXPECT_TRUE(saver.Init(&config));
    EXPECT_TRUE(AmbientSound.IsInitialized());
    saver.Draw();
    saver.Done();
    EXPECT_FALSE(AmbientSound.IsInitialized());
    CPackReader::Done();
}
