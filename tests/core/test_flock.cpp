// The flock in whole frames: where the eleven pterodactyls are placed from
// the camera sequence, that the camera's own is drawn at the centre of the
// chase camera's view, who moves the listener, what is heard, and the path
// after days of running.
#include "core/Drawer.h"
#include "core/ScreenSaver.h"
#include "resources/PackReader.h"
#include "sound/SoundLayer.h"

#include "ImagePacks.h"
#include "support/Blob.h"
#include "support/GLTestContext.h"
#include "support/VirtualClock.h"
#include "support/WavImage.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
// Ten frames: the camera rig runs along x, 100 units a key frame, turned
// 0.3 rad about z; the flock's rig runs along y at height 500.
std::string CameraText(bool withFlock)
{
    std::string text = withFlock ? "bones { 0 ClassicCamera -1 1 PteroCamera -1 2 Ptero -1 }\nanimation {\n"
                                 : "bones { 0 ClassicCamera -1 1 PteroCamera -1 }\nanimation {\n";
    for (int f = 0; f < 10; ++f)
    {
        const std::string x = std::to_string(100 * f), y = std::to_string(100 * f);
        text += " frame " + std::to_string(f) + " { 0 0 300 0 0 0  " + x + " 0 300 0 0 0.3";
        if (withFlock)
            text += "  0 " + y + " 500 0 0 0";
        text += " }\n";
    }
    return text + "}\n";
}

// A cube of side 20 around the origin, its faces seen from outside and from
// inside, so that it shows from anywhere; one red texture.
std::string CubeModel()
{
    std::string v = "shaders { 0 textures/red.png }\nvertices {\n";
    for (int i = 0; i < 8; ++i)
        v += " " + std::to_string(i & 1 ? 10 : -10) + " " + std::to_string(i & 2 ? 10 : -10) + " " +
             std::to_string(i & 4 ? 10 : -10) + " 0 0 1 0 0 0\n";
    v += "}\nfaces {\n";
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
    {
        const std::string a = std::to_string(q[0]), b = std::to_string(q[1]), c = std::to_string(q[2]),
                          d = std::to_string(q[3]);
        v += " " + a + " " + b + " " + c + " 0\n " + a + " " + c + " " + d + " 0\n";
        v += " " + a + " " + c + " " + b + " 0\n " + a + " " + d + " " + c + " 0\n";
    }
    v += "}\nbones { 0 body -1 }\nanimation {";
    for (int f = 0; f < 60; ++f)
        v += " frame " + std::to_string(f) + " { 0 0 0 0 0 0 }";
    return v + " }\n";
}

std::unique_ptr<CTestPack> OpenFlockPack(bool withFlock, bool withModel = true, bool withSounds = false)
{
    std::vector<STestPackEntry> entries = {{"models/canyon.smd", SceneCanyonText()},
                                           {"models/camera.ani", CameraText(withFlock)},
                                           {"textures/red.png", scenepack::PlainPng(255, 0, 0)}};
    if (withModel)
        entries.push_back({"models/ptero.smd", CubeModel()});
    if (withSounds)
        for (const char* name : {"sound/fly8bit.wav", "sound/cry8bit1.wav", "sound/cry8bit2.wav", "sound/cry8bit3.wav",
                                 "sound/wind8bit.wav", "sound/ptero8bit.wav", "sound/ptero8bit2.wav"})
            entries.push_back({name, MakeWav(1, 16, 44100, 4410, 0.25f)});
    return scenepack::Open(entries);
}

math::vector Translation(const math::matrix& m)
{
    return math::vector(m[12], m[13], m[14]);
}

class Flock : public ::testing::Test
{
protected:
    void TearDown() override
    {
        sndDone();
        sndUseLoopback(0);
        CPackReader::Init(ScenePackPath());
    }
    void Frame(CDrawer& drawer)
    {
        m_Clock.Advance(1.0 / 30.0);
        drawer.Draw();
    }

    CVirtualClock m_Clock{50.0};
};
}  // namespace

TEST_F(Flock, PlacedFromTheCameraSequenceTheFlockThreeTimesLarger)
{
    CGLTestContext gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    auto pack = OpenFlockPack(true);
    ASSERT_TRUE(pack);
    CDrawer drawer;
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));
    for (int i = 0; i < 5; ++i)
        Frame(drawer);

    // The same path, evaluated here at the times the director used.
    CSequence path;
    ASSERT_TRUE(path.Load(Blob(CameraText(true))));
    const double filtered = drawer.GetFilteredTime();
    path.CalcBoneMatrices(static_cast<float>(drawer.TimeOffset() + filtered), 2.0f);
    const math::matrix rig = path.GetBoneMatrix(1);

    // The camera's pterodactyl: the rig's z axis forward, x to the left, y up.
    const math::matrix& w = drawer.CameraPtero().WorldMatrix();
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(w[k], rig[8 + k], 1e-3f);
        EXPECT_NEAR(w[4 + k], rig[k], 1e-3f);
        EXPECT_NEAR(w[8 + k], rig[4 + k], 1e-3f);
        EXPECT_NEAR(w[12 + k], rig[12 + k], 1e-2f);
    }
    EXPECT_EQ(w[15], 1.0f);

    // Member i flies the flock's rig 637 s of path time behind member 0, at
    // one key frame a second, three times as large.
    for (int i = 0; i < 10; ++i)
    {
        path.CalcBoneMatrices(static_cast<float>(std::fmod(filtered + 637.0 * i, 10.0)), 1.0f);
        const math::vector want = Translation(path.GetBoneMatrix(2));
        const math::matrix& p = drawer.Ptero(i).WorldMatrix();
        EXPECT_NEAR(p[12], want.x, 1e-2f) << i;
        EXPECT_NEAR(p[13], want.y, 1e-2f) << i;
        EXPECT_NEAR(p[14], want.z, 1e-2f) << i;
        EXPECT_NEAR(math::length(math::vector(p[0], p[1], p[2])), 3.0f, 1e-4f) << i;
        EXPECT_NEAR(math::length(math::vector(p[8], p[9], p[10])), 3.0f, 1e-4f) << i;
    }
}

TEST_F(Flock, WithoutTheFlockRigOnlyTheCameraPterodactylFliesAndWithoutTheModelNothing)
{
    CGLTestContext gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    {
        auto pack = OpenFlockPack(false);
        ASSERT_TRUE(pack);
        CDrawer drawer;
        SCONFIG config;
        ASSERT_TRUE(drawer.Init(&config));
        Frame(drawer);
        EXPECT_LT(drawer.CameraPtero().WorldMatrix()[14], 1e6f);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(drawer.Ptero(i).WorldMatrix()[14], 1e20f) << "member " << i << " was placed";
    }
    // The pterodactyl is part of the scene: without it the scene fails.
    auto pack = OpenFlockPack(true, false);
    ASSERT_TRUE(pack);
    CDrawer drawer;
    SCONFIG config;
    EXPECT_FALSE(drawer.Init(&config));
}

TEST_F(Flock, ChaseCameraSeesItsPterodactylAtTheCentre)
{
    CGLTestContext gl(64, 48);
    ASSERT_TRUE(gl.Ok());
    auto pack = OpenFlockPack(false);
    ASSERT_TRUE(pack);
    CDrawer drawer;
    SCONFIG config;
    config.m_nFog = 0;
    ASSERT_TRUE(drawer.Init(&config));
    for (int i = 0; i < 40; ++i)
    {
        Frame(drawer);
        if (i % 10 != 9)
            continue;
        const std::vector<uint8_t> pixels = gl.ReadPixels();
        const uint8_t* centre = CGLTestContext::At(pixels, 64, 32, 24);
        EXPECT_GT(centre[0], 90) << "frame " << i;
        EXPECT_LT(centre[1], 10) << "frame " << i;
        EXPECT_LT(centre[2], 10) << "frame " << i;
    }
}

// Only the view that plays sound moves the one listener: another display's
// view, or a preview, leaves it at the main display's eye.
TEST_F(Flock, OnlyTheViewThatPlaysSoundMovesTheListener)
{
    CGLTestContext gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    auto pack = OpenFlockPack(true);
    ASSERT_TRUE(pack);
    sndUseLoopback(44100);
    ASSERT_TRUE(sndInit());

    CDrawer main;
    SCONFIG config;
    ASSERT_TRUE(main.Init(&config));
    Frame(main);
    ALfloat listener[3] = {0, 0, 0};
    alGetListenerfv(AL_POSITION, listener);
    EXPECT_NEAR(listener[0], main.Eye().x, 1e-3f);
    EXPECT_NEAR(listener[1], main.Eye().y, 1e-3f);
    EXPECT_NEAR(listener[2], main.Eye().z, 1e-3f);

    SCONFIG other, preview;
    other.m_bMainScreen = false;
    preview.m_bPreview = true;
    for (SCONFIG* c : {&other, &preview})
    {
        CDrawer drawer;
        ASSERT_TRUE(drawer.Init(c));
        for (int i = 0; i < 5; ++i)
            Frame(drawer);
        ALfloat now[3] = {0, 0, 0};
        alGetListenerfv(AL_POSITION, now);
        EXPECT_EQ(now[0], listener[0]);
        EXPECT_EQ(now[1], listener[1]);
        EXPECT_EQ(now[2], listener[2]);
    }
}

// The saver as it runs on the main display, mixed into memory: a pack with
// the pterodactyls' sounds is heard, one without them is silent.
TEST_F(Flock, TheFlockIsHeardOnlyWhenThePackHasItsSounds)
{
    CGLTestContext gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    sndUseLoopback(44100);
    for (bool withSounds : {true, false})
    {
        SCOPED_TRACE(withSounds ? "with sounds" : "without sounds");
        auto pack = OpenFlockPack(true, true, withSounds);
        ASSERT_TRUE(pack);
        SCONFIG config;
        config.m_nSoundVolume = 100;
        CScreenSaver saver;
        ASSERT_TRUE(saver.Init(&config));
        std::vector<int16_t> mix(2 * 1470);
        int peak = 0;
        for (int i = 0; i < 60; ++i)
        {
            m_Clock.Advance(1.0 / 30.0);
            saver.Draw();
            sndRenderSamples(mix.data(), 1470);
            for (int16_t v : mix)
                peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        saver.Done();
        if (withSounds)
            EXPECT_GT(peak, 1000);
        else
            EXPECT_LE(peak, 2);  // the mixer's dither at most
    }
}

// Days into a run the path is where it was a whole number of laps before:
// the path time is wrapped over the lap before it becomes a float, so it does
// not step in 1/64 s and every frame still moves.
TEST_F(Flock, PathAfterDaysRepeatsTheFirstLapAndStillMovesEveryFrame)
{
    CGLTestContext gl(32, 32);
    ASSERT_TRUE(gl.Ok());
    auto pack = OpenFlockPack(true);
    ASSERT_TRUE(pack);
    CDrawer drawer;
    SCONFIG config;
    ASSERT_TRUE(drawer.Init(&config));
    // Ten key frames at 2 a second for the camera, 1 a second for the flock:
    // both are back where they were after a multiple of 10 s.
    const double days = 3 * 24 * 3600.0;
    math::vector camera[2][5], member[2][5];
    for (int run = 0; run < 2; ++run)
        for (int i = 0; i < 5; ++i)
        {
            drawer.SetFilteredTime((run ? days : 0.0) + 12.3 + i / 30.0);
            drawer.DrawScene();
            camera[run][i] = Translation(drawer.CameraPtero().WorldMatrix());
            member[run][i] = Translation(drawer.Ptero(3).WorldMatrix());
        }
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(camera[1][i].x, camera[0][i].x, 0.05f) << i;
        EXPECT_NEAR(member[1][i].y, member[0][i].y, 0.05f) << i;
        if (i > 0)
        {
            EXPECT_NE(camera[1][i].x, camera[1][i - 1].x) << i;
            EXPECT_NE(member[1][i].y, member[1][i - 1].y) << i;
        }
    }
}
