// The snd layer over a real pack and OpenAL Soft's wave-file device:
// buffer sharing by exact name, the decoder chosen by the name's ending,
// positional and listener-attached sounds, playback and the lifecycle (with
// the ambient sound controller's).
#include "sound/SoundLayer.h"

#include "resources/PackReader.h"
#include "sound/AmbientSound.h"

#include "AudioTest.h"
#include "support/TestPack.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace
{
const std::string kTone = MakeWav(1, 16, 44100, 4410);      // 0.1 s
const std::string kLong = MakeWav(1, 16, 11025, 11025);     // 1 s

class LayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (NoAudioDevice())
            GTEST_SKIP() << "no audio device in this run";
        m_pPack.reset(new CTestPack({
            {"tone.wav", kTone},
            {"long.wav", kLong},
            {"a.ogg", OggFixture("mono.ogg")},
            {"b.OGG", OggFixture("mono.ogg")},
            {"ogg", kTone},
            {".ogg", kTone},
            {"xogg", OggFixture("mono.ogg")},
            {"wav.ogg", kTone},
        }));
        ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
        ASSERT_TRUE(sndInit());
    }
    void TearDown() override
    {
        sndDone();
        CPackReader::Done();
    }

    static ALuint BufferOf(int handle)
    {
        ALint buffer = 0;
        alGetSourcei(snd::SourceArray.at(handle), AL_BUFFER, &buffer);
        return static_cast<ALuint>(buffer);
    }
    static void ExpectPosition(int handle, float x, float y, float z)
    {
        float p[3] = {-9, -9, -9};
        alGetSourcefv(snd::SourceArray.at(handle), AL_POSITION, p);
        EXPECT_NEAR(p[0], x, 1e-5f);
        EXPECT_NEAR(p[1], y, 1e-5f);
        EXPECT_NEAR(p[2], z, 1e-5f);
    }
    static float SourceFloat(int handle, ALenum param)
    {
        float v = -1;
        alGetSourcef(snd::SourceArray.at(handle), param, &v);
        return v;
    }

    std::unique_ptr<CTestPack> m_pPack;
};
}  // namespace

TEST_F(LayerTest, SameNameSharesOneBufferAndReadsThePackOnce)
{
    int first = sndCreate("tone.wav", 1);
    int second = sndCreate("tone.wav", 0);
    ASSERT_EQ(first, 0);
    ASSERT_EQ(second, 1);
    EXPECT_NE(snd::SourceArray[first], snd::SourceArray[second]);
    EXPECT_EQ(BufferOf(first), BufferOf(second));
    EXPECT_EQ(snd::BufferArray.size(), 1u);

    // With the pack closed, a known name still works: it is not read again.
    // A name differing only in case is not known, so it needs the pack.
    CPackReader::Done();
    EXPECT_EQ(sndCreate("tone.wav", 1), 2);
    EXPECT_EQ(sndCreate("TONE.wav", 1), -1);

    ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    int upper = sndCreate("TONE.wav", 1);
    ASSERT_EQ(upper, 3);
    EXPECT_NE(BufferOf(upper), BufferOf(first));
    ASSERT_EQ(snd::NameArray.size(), 2u);
    EXPECT_EQ(snd::NameArray[1], "TONE.wav");
}

TEST_F(LayerTest, NameEndingChoosesTheDecoder)
{
    struct SCase
    {
        const char* m_pName;
        bool m_bCreated;
    } cases[] = {
        {"a.ogg", true},     // Ogg Vorbis holding Ogg Vorbis
        {"b.OGG", true},     // the ending in any case
        {"ogg", true},       // four characters or fewer: WAV
        {".ogg", true},
        {"xogg", false},     // Ogg Vorbis read as WAV
        {"wav.ogg", false},  // WAV read as Ogg Vorbis
        {"missing.wav", false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        size_t names = snd::NameArray.size();
        int handle = sndCreate(c.m_pName, 1);
        EXPECT_EQ(handle >= 0, c.m_bCreated);
        // A failure registers nothing, so a later call tries again.
        EXPECT_EQ(snd::NameArray.size(), names + (c.m_bCreated ? 1 : 0));
        EXPECT_EQ(snd::BufferArray.size(), snd::NameArray.size());
    }
    EXPECT_EQ(sndCreate(nullptr, 1), -1);
}

TEST_F(LayerTest, NewSourcesAndPositionalRules)
{
    int positional = sndCreate("tone.wav", 1);
    int attached = sndCreate("tone.wav", 0);
    ASSERT_GE(positional, 0);
    ASSERT_GE(attached, 0);
    for (int h : {positional, attached})
    {
        EXPECT_FLOAT_EQ(SourceFloat(h, AL_PITCH), 1.0f);
        EXPECT_FLOAT_EQ(SourceFloat(h, AL_GAIN), 1.0f);
        EXPECT_FLOAT_EQ(SourceFloat(h, AL_REFERENCE_DISTANCE), 200.0f);
        EXPECT_FLOAT_EQ(SourceFloat(h, AL_MAX_DISTANCE), 10000.0f);
        EXPECT_FLOAT_EQ(SourceFloat(h, AL_ROLLOFF_FACTOR), 1.5f);
    }
    ALint relative = -1;
    alGetSourcei(snd::SourceArray[attached], AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, AL_TRUE);

    const float pos[3] = {1, 2, 3};
    EXPECT_TRUE(sndSetPos(positional, pos));
    ExpectPosition(positional, 1, 2, 3);
    EXPECT_FALSE(sndSetPos(attached, pos));
    ExpectPosition(attached, 0, 0, 0);

    EXPECT_TRUE(sndSetMaxDistance(positional, 500));
    EXPECT_FLOAT_EQ(SourceFloat(positional, AL_MAX_DISTANCE), 500.0f);
    EXPECT_FALSE(sndSetMaxDistance(attached, 500));
    EXPECT_FLOAT_EQ(SourceFloat(attached, AL_MAX_DISTANCE), 10000.0f);

    EXPECT_FALSE(sndSetPan(positional, 1));
    ExpectPosition(positional, 1, 2, 3);
    struct SPan
    {
        float m_fPan, m_fX, m_fZ;
    } pans[] = {{1, 1, 0}, {0, 0, -1}, {-1, -1, 0}, {0.5f, 0.70710678f, -0.70710678f}};
    for (const SPan& p : pans)
    {
        SCOPED_TRACE(p.m_fPan);
        EXPECT_TRUE(sndSetPan(attached, p.m_fPan));
        ExpectPosition(attached, p.m_fX, 0, p.m_fZ);
    }

    EXPECT_TRUE(sndSetPitch(positional, 1.5f));
    EXPECT_FLOAT_EQ(SourceFloat(positional, AL_PITCH), 1.5f);
    EXPECT_TRUE(sndSetVolume(positional, 0.25f));
    EXPECT_FLOAT_EQ(SourceFloat(positional, AL_GAIN), 0.25f);
}

TEST_F(LayerTest, PlayRestartsAPlayingSound)
{
    int handle = sndCreate("long.wav", 0);
    ASSERT_GE(handle, 0);
    ALuint source = snd::SourceArray[handle];
    EXPECT_TRUE(sndPlay(handle, true));
    ALint looping = 0;
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(sndIsPlaying(handle));
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    ASSERT_GT(offset, 1000);  // about 2200 samples have played

    EXPECT_TRUE(sndPlay(handle, false));
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_LT(offset, 1000);
    alGetSourcei(source, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    EXPECT_TRUE(sndIsPlaying(handle));

    EXPECT_TRUE(sndStop(handle));
    EXPECT_FALSE(sndIsPlaying(handle));
}

TEST_F(LayerTest, InvalidAndOldHandlesDoNothing)
{
    int a = sndCreate("tone.wav", 1);
    int b = sndCreate("tone.wav", 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    const float pos[3] = {0, 0, 0};

    // A deleted sound keeps its slot; handles are not reused.
    EXPECT_TRUE(sndDelete(a));
    EXPECT_FALSE(sndDelete(a));
    EXPECT_FALSE(sndPlay(a, false));
    EXPECT_EQ(sndCreate("tone.wav", 1), 2);

    ASSERT_TRUE(sndPlay(b, true));
    sndDone();
    EXPECT_TRUE(snd::SourceArray.empty());
    EXPECT_TRUE(snd::BufferArray.empty());
    EXPECT_TRUE(snd::NameArray.empty());
    for (int h : {-1, 0, 1, 2, 3})
    {
        SCOPED_TRACE(h);
        EXPECT_FALSE(sndIsPlaying(h));
        EXPECT_FALSE(sndPlay(h, false));
        EXPECT_FALSE(sndStop(h));
        EXPECT_FALSE(sndDelete(h));
        EXPECT_FALSE(sndSetPos(h, pos));
        EXPECT_FALSE(sndSetMaxDistance(h, 1));
        EXPECT_FALSE(sndSetPan(h, 0));
        EXPECT_FALSE(sndSetPitch(h, 1));
        EXPECT_FALSE(sndSetVolume(h, 1));
    }
    EXPECT_FALSE(sndMakeCurrentContext());

    // Closed: creating reads nothing and registers nothing.
    EXPECT_EQ(sndCreate("tone.wav", 1), -1);
    EXPECT_TRUE(snd::NameArray.empty());

    // Open again: a fresh table, counted from 0.
    ASSERT_TRUE(sndInit());
    EXPECT_TRUE(sndMakeCurrentContext());
    EXPECT_EQ(sndCreate("tone.wav", 1), 0);
}

TEST_F(LayerTest, ListenerStartsMutedAndFollowsTheCalls)
{
    float gain = -1;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
    EXPECT_TRUE(sndSetMasterVolume(0.3f));
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);

    const float pos[3] = {10, 20, 30}, at[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    sndSetListenerPos(pos, at, up);
    float p[3] = {0, 0, 0}, o[6] = {0, 0, 0, 0, 0, 0};
    alGetListenerfv(AL_POSITION, p);
    alGetListenerfv(AL_ORIENTATION, o);
    EXPECT_EQ(p[2], 30.0f);
    EXPECT_EQ(o[1], 1.0f);
    EXPECT_EQ(o[5], 1.0f);
}

// Opening an open layer, directly or through the controller, leaves one
// device open, not two: each open OpenAL Soft device runs a mixer thread of
// its own, so the process's thread count tells how many are open.
TEST_F(LayerTest, OpeningAnOpenLayerLeavesNoDeviceBehind)
{
    const auto threads = [] {
        size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            n += entry.is_directory();
        return n;
    };
    sndDone();
    const size_t closed = threads();
    ASSERT_TRUE(sndInit());
    const size_t open = threads();
    ASSERT_GT(open, closed);
    ASSERT_TRUE(sndInit());
    EXPECT_EQ(threads(), open);
    sndDone();
    EXPECT_EQ(threads(), closed);

    // The controller keeps the open layer, and the sounds made on it.
    AmbientSound.Init();
    const int handle = sndCreate("tone.wav", 0);
    ASSERT_GE(handle, 0);
    AmbientSound.Init();
    EXPECT_EQ(threads(), open);
    EXPECT_TRUE(sndPlay(handle, false));
    AmbientSound.Done();
    EXPECT_EQ(threads(), closed);
}
