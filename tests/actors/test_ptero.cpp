// The pterodactyl actor: the shared model, track switches and cross-fades,
// animation events, the random decisions and their order, and its sounds as
// OpenAL Soft mixes them (its loopback device, rendered frame by frame).
#include "actors/Ptero.h"
#include "anim/Model.h"
#include "anim/ModelManager.h"
#include "core/Time.h"
#include "resources/PackReader.h"
#include "sound/SoundLayer.h"

#include "support/GLSuiteTest.h"
#include "support/TestPack.h"
#include "support/TestSys.h"
#include "support/WavImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class CPteroTestAccess
{
public:
    static void SetTrack(CPtero& p, int track, float blend) { p._SetAnimationTrack(&ptero::TrackArray[track], blend); }
    // No random decision until the test says so.
    static void HoldDecisions(CPtero& p) { p.m_fNextThink = 1e30f; }
    static float NextThink(const CPtero& p) { return p.m_fNextThink; }
};

namespace
{
const int kRate = 44100;
const int kFrameSamples = kRate / 30;

// One bone whose key in frame i stands at (i, 0, 0): the pose's x is the
// frame position the track reached.
std::string ModelText()
{
    std::string text = "shaders { 0 skin.png }\nvertices {\n 0 0 0 0 0 1 0 0 0\n 1 0 0 0 0 1 1 0 0\n"
                       " 0 1 0 0 0 1 0 1 0\n}\nfaces { 0 1 2 0 }\nbones { 0 body -1 }\nanimation {";
    for (int f = 0; f < 60; ++f)
        text += " frame " + std::to_string(f) + " { " + std::to_string(f) + " 0 0 0 0 0 }";
    return text + " }\n";
}

// A 0.1 s burst at half scale, then nothing: the wing beat, easy to find in
// the mix. The other sounds are quiet bursts of their own.
std::string Burst(float amplitude)
{
    return MakeWav(1, 16, kRate, kRate / 10, amplitude);
}

const char* const kOtherSounds[] = {"sound/cry8bit1.wav", "sound/cry8bit2.wav", "sound/cry8bit3.wav",
                                    "sound/wind8bit.wav", "sound/ptero8bit.wav", "sound/ptero8bit2.wav"};

class PteroTest : public TGLSuiteTest<16, 16>
{
protected:
    void SetUp() override
    {
        TGLSuiteTest::SetUp();
        m_Sys.m_pModels = &m_Models;
    }
    void TearDown() override
    {
        m_Models.Clear();
        sndDone();
        sndUseLoopback(0);
        CPackReader::Done();
    }

    // A pack with the model and the wing beat; the other six sounds only
    // when asked, since the wind loops without end.
    void OpenPack(bool allSounds)
    {
        std::vector<STestPackEntry> entries = {{"models/ptero.smd", ModelText()},
                                               {"sound/fly8bit.wav", Burst(0.5f)}};
        if (allSounds)
            for (const char* name : kOtherSounds)
                entries.push_back({name, Burst(0.05f)});
        m_pPack.reset(new CTestPack(entries));
        ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    }
    // The sound layer on the loopback device, at full master gain.
    static void OpenSound()
    {
        sndUseLoopback(kRate);
        ASSERT_TRUE(sndInit());
        sndSetMasterVolume(1.0f);
    }

    // The frame position of the pose this pterodactyl drew.
    float DrawnFrame(CPtero& p)
    {
        p.Draw();
        return m_Models.m_Models[0]->GetSequence()->GetBoneMatrix(0)[12];
    }

    std::unique_ptr<CTestPack> m_pPack;
    CModelManager m_Models;
    CTestSys m_Sys;
};


// How many values rand() gave since srand(seed): the next value is looked up
// in the sequence the seed starts.
int DrawsSince(unsigned seed)
{
    const int next = std::rand();
    std::srand(seed);
    for (int k = 0; k < 64; ++k)
        if (std::rand() == next)
            return k;
    return -1;
}
}  // namespace

TEST_F(PteroTest, InitBindsOneSharedModelAndStartsTheGlide)
{
    OpenPack(true);
    CPtero lone;
    EXPECT_FALSE(lone.Init(nullptr));
    CTestSys noModels;  // no model manager
    EXPECT_FALSE(lone.Init(&noModels));

    CPtero flock[11];
    for (CPtero& p : flock)
    {
        ASSERT_TRUE(p.Init(&m_Sys));
        EXPECT_EQ(p.Model(), flock[0].Model());
        EXPECT_EQ(p.Track(), &ptero::TrackArray[0]);
        EXPECT_EQ(p.WorldMatrix()[12], 1e20f);  // nowhere until placed
    }
    EXPECT_EQ(m_Models.m_Models.size(), 1u);
    // The sound layer is closed: no sound for anyone, and that is no failure.
    EXPECT_EQ(flock[0].SoundFly(), -1);

    // A pack without the model fails every pterodactyl.
    m_Models.Clear();
    m_pPack.reset(new CTestPack({{"sound/fly8bit.wav", Burst(0.5f)}}));
    ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    CPtero orphan;
    EXPECT_FALSE(orphan.Init(&m_Sys));
    EXPECT_EQ(orphan.Model(), nullptr);
}

TEST_F(PteroTest, SameLoopingTrackGoesOnAndASwitchInACrossFadeStartsFromTheBlend)
{
    OpenPack(false);
    CPtero p;
    ASSERT_TRUE(p.Init(&m_Sys));  // the glide, frames 1-19 at 10 fps, from t = 0

    // Choosing the glide again at 1 s neither restarts nor cross-fades it.
    m_Sys.m_dTime = 1.0;
    CPteroTestAccess::SetTrack(p, 0, 0.5f);
    m_Sys.m_dTime = 1.05;
    EXPECT_NEAR(DrawnFrame(p), 11.5f, 1e-3f);

    // To the wing beat (41-59 at 20 fps) from frame 11, over 0.5 s: halfway
    // there the pose is half frame 11, half frame 46.
    m_Sys.m_dTime = 1.0;
    CPteroTestAccess::SetTrack(p, 2, 0.5f);
    m_Sys.m_dTime = 1.25;
    EXPECT_NEAR(DrawnFrame(p), 28.5f, 1e-3f);

    // On to the bank (21-39 at 10 fps) right then: the next cross-fade starts
    // from that blend, 28.5, not from the wing beat's own 46.
    CPteroTestAccess::SetTrack(p, 1, 0.5f);
    m_Sys.m_dTime = 1.5;
    EXPECT_NEAR(DrawnFrame(p), 0.5f * 28.5f + 0.5f * 23.5f, 1e-3f);
    m_Sys.m_dTime = 2.0;
    EXPECT_NEAR(DrawnFrame(p), 28.5f, 1e-3f);  // the fade is over
}

TEST_F(PteroTest, EventsFireOncePerWholeFramePassedOnEveryLap)
{
    OpenPack(false);
    for (bool mainScreen : {true, false})
    {
        SCOPED_TRACE(mainScreen ? "main display" : "other display");
        m_Sys.m_bMainScreen = mainScreen;
        m_Sys.m_dTime = 0.0;
        CPtero p;
        ASSERT_TRUE(p.Init(&m_Sys));
        CPteroTestAccess::SetTrack(p, 2, 0.0f);
        CPteroTestAccess::HoldDecisions(p);
        math::matrix origin;
        p.SetMatrix(origin);

        // The wing beat's frame 45 is the flight sound's event: passed at
        // 0.2 s and then once per lap of 0.95 s. On the main display each
        // firing draws the sound's pitch, one value of rand().
        struct SStep
        {
            double t;
            int fired;
        } steps[] = {{0.1, 0}, {0.2, 1}, {0.21, 0}, {1.1, 0}, {1.15, 1}, {3.05, 2}, {3.06, 0}};
        for (const SStep& s : steps)
        {
            m_Sys.m_dTime = s.t;
            std::srand(7);
            p.Think();
            EXPECT_EQ(DrawsSince(7), mainScreen ? s.fired : 0) << "at " << s.t;
        }
    }
}

TEST_F(PteroTest, DecisionsDrawTrackThenDelayThenSoundAndPitch)
{
    OpenPack(true);
    OpenSound();
    for (bool mainScreen : {true, false})
    {
        SCOPED_TRACE(mainScreen ? "main display" : "other display");
        m_Sys.m_bMainScreen = mainScreen;
        for (unsigned seed = 1; seed <= 12; ++seed)
        {
            m_Sys.m_dTime = 0.0;
            CPtero p;
            ASSERT_TRUE(p.Init(&m_Sys));
            math::matrix origin;
            p.SetMatrix(origin);

            std::srand(seed);
            const int track = std::rand() % 3;
            const float delay = RandToRange(std::rand(), 2.0f, 4.0f);
            const int sound = std::rand() % 6;
            const float pitch = RandToRange(std::rand(), 0.8f, 1.2f);

            // The first Think after t = 0 decides.
            m_Sys.m_dTime = 0.5;
            std::srand(seed);
            p.Think();
            const int draws = DrawsSince(seed);
            EXPECT_EQ(p.Track(), &ptero::TrackArray[track]);
            EXPECT_FLOAT_EQ(CPteroTestAccess::NextThink(p), 0.5f + delay);
            if (!mainScreen)
            {
                EXPECT_EQ(draws, 2);
                EXPECT_TRUE(snd::SourceArray.empty());  // nothing created off the main display
                continue;
            }
            EXPECT_EQ(draws, sound == 0 ? 3 : 4);
            // The handles in creation order: fly, cry 1-3, wind, call 1-2;
            // the choice 1-5 means cry 2, cry 3, call 1, call 2, cry 1.
            const int handleOf[6] = {-1, 2, 3, 5, 6, 1};
            const int first = p.SoundFly();
            for (int k = 1; k < 6; ++k)
            {
                const int handle = first + handleOf[k];
                EXPECT_EQ(sndIsPlaying(handle), k == sound) << "choice " << k;
                if (k == sound)
                {
                    ALfloat got = 0;
                    alGetSourcef(snd::SourceArray[handle], AL_PITCH, &got);
                    EXPECT_FLOAT_EQ(got, pitch);
                }
            }
            EXPECT_TRUE(sndIsPlaying(first + 4));  // the wind loops from the first Think on
            sndDone();
            OpenSound();
        }
    }
}

// The wing beat heard: render the loopback mix frame by frame at 30 fps and
// find where the flight sound starts. On the wing-beat track it comes every
// 0.95 s; on the glide and the bank never.
TEST_F(PteroTest, FlightSoundRepeatsEveryLapOfTheWingBeatOnly)
{
    OpenPack(false);
    OpenSound();
    CPtero p;
    ASSERT_TRUE(p.Init(&m_Sys));
    ASSERT_GE(p.SoundFly(), 0);
    math::matrix origin;
    p.SetMatrix(origin);

    std::vector<double> starts;
    std::vector<int16_t> mix(2 * kFrameSamples);
    int quietSamples = kRate;
    int frame = 0;
    auto run = [&](int track, double seconds) {
        CPteroTestAccess::SetTrack(p, track, 0.0f);
        CPteroTestAccess::HoldDecisions(p);
        for (int i = 0; i < seconds * 30; ++i, ++frame)
        {
            m_Sys.m_dTime = frame / 30.0;
            p.Think();
            ASSERT_TRUE(sndRenderSamples(mix.data(), kFrameSamples));
            for (int s = 0; s < kFrameSamples; ++s)
            {
                const bool loud = std::abs(mix[2 * s]) > 2000;
                if (loud && quietSamples > kRate / 5)
                    starts.push_back(frame / 30.0 + static_cast<double>(s) / kRate);
                quietSamples = loud ? 0 : quietSamples + 1;
            }
        }
    };
    run(2, 5.0);
    const size_t beats = starts.size();
    run(0, 4.0);
    run(1, 4.0);

    EXPECT_EQ(starts.size(), beats) << "no flight sound on the glide or the bank";
    ASSERT_GE(beats, 5u);
    for (size_t i = 1; i < beats; ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], 0.95, 1.5 / 30.0) << "beat " << i;
}

// Not on the main display nothing is created, placed or played; with the
// sound layer closed the main display runs through silently.
TEST_F(PteroTest, OffTheMainDisplayItIsSilent)
{
    OpenPack(true);
    OpenSound();
    m_Sys.m_bMainScreen = false;
    CPtero p;
    ASSERT_TRUE(p.Init(&m_Sys));
    math::matrix origin;
    p.SetMatrix(origin);
    std::vector<int16_t> mix(2 * kFrameSamples);
    int peak = 0;
    for (int frame = 1; frame <= 300; ++frame)
    {
        m_Sys.m_dTime = frame / 30.0;
        p.Think();
        p.Draw();
        sndRenderSamples(mix.data(), kFrameSamples);
        for (int16_t v : mix)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_TRUE(snd::SourceArray.empty());
    EXPECT_LE(peak, 2);  // the mixer's dither at most

    sndDone();
    m_Sys.m_bMainScreen = true;
    CPtero q;
    ASSERT_TRUE(q.Init(&m_Sys));
    EXPECT_EQ(q.SoundFly(), -1);
    for (int frame = 1; frame <= 90; ++frame)
    {
        m_Sys.m_dTime = frame / 30.0;
        q.Think();
        q.ProcessEvents(ptero::kEventFly);
    }
}

// Three days into a run the float clock would step in 1/64 s; the actor's
// times stay small, so its pose is what it is at the start of a run: a
// pterodactyl three days in draws the poses of one just started.
TEST_F(PteroTest, PosesAfterDaysAreThePosesOfTheStart)
{
    OpenPack(false);
    const double days = 3 * 24 * 3600.0;
    CPtero early, late;
    m_Sys.m_dTime = 0.0;
    ASSERT_TRUE(early.Init(&m_Sys));
    m_Sys.m_dTime = days;
    ASSERT_TRUE(late.Init(&m_Sys));
    CPteroTestAccess::HoldDecisions(early);
    CPteroTestAccess::HoldDecisions(late);
    float last = 0;
    // Past 1024 s the times move on; look on both sides of that.
    for (double from : {10.0, 2000.0})
    {
        for (int frame = 1; frame <= 60; ++frame)
        {
            const double t = from + frame / 30.0;
            m_Sys.m_dTime = t;
            early.Think();
            const float e = DrawnFrame(early);
            m_Sys.m_dTime = days + t;
            late.Think();
            const float l = DrawnFrame(late);
            EXPECT_NEAR(l, e, 2e-3f) << "at " << t;
            if (frame > 1)
            {
                EXPECT_NE(l, last) << "at " << t;
            }
            last = l;
        }
    }
}

// The times move on by whole seconds once 1024 s have passed. A cross-fade
// that ended before that must stay ended, and one still running must go on
// as it was: the poses are those of a pterodactyl whose clock is 1000 s
// behind and never moves its times. Switches to the wing beat (0.95 s laps)
// over 0.5 s: two seconds before the move (over long since, whole laps
// shifted) and 0.2 s before it (still fading when the move comes).
TEST_F(PteroTest, MovingTheTimesOnNeverBringsAFadeBack)
{
    OpenPack(false);
    for (double switchAt : {1022.0, 1023.8})
    {
        SCOPED_TRACE(switchAt);
        const double behind = 1000.0;
        CPtero moved, plain;
        m_Sys.m_dTime = 0.0;
        ASSERT_TRUE(moved.Init(&m_Sys));
        ASSERT_TRUE(plain.Init(&m_Sys));
        CPteroTestAccess::HoldDecisions(moved);
        CPteroTestAccess::HoldDecisions(plain);
        // The bank for a second, then the wing beat.
        for (CPtero* p : {&moved, &plain})
        {
            const double at = switchAt - (p == &plain ? behind : 0.0);
            m_Sys.m_dTime = at - 1.0;
            CPteroTestAccess::SetTrack(*p, 1, 0.0f);
            m_Sys.m_dTime = at;
            CPteroTestAccess::SetTrack(*p, 2, 0.5f);
        }
        for (int frame = 1; frame <= 120; ++frame)
        {
            const double t = switchAt + frame / 60.0;
            m_Sys.m_dTime = t;
            moved.Think();
            const float m = DrawnFrame(moved);
            m_Sys.m_dTime = t - behind;
            plain.Think();
            const float p = DrawnFrame(plain);
            // Float times near 1024 s are exact to 6e-5 s, a thousandth of
            // a frame, which the spline's slope at a lap's end multiplies.
            ASSERT_NEAR(m, p, 0.02f) << "at " << t;
        }
    }
}
