// The camera recording: bones and lap length, smooth paths, orientations,
// and the chase eye clear of the rock over whole laps.
#include "media/MediaFiles.h"

#include "anim/Sequence.h"
#include "core/ChaseCamera.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mediatest;

namespace
{
enum { Classic = 0, PteroCamera = 1, Ptero = 2 };

struct SFixture
{
    SSequenceFile seq;
    CSequence path;  // the same file, evaluated as the saver does
    STerrainFile terrain;
    std::unique_ptr<CHeightQuery> heights;
};

SFixture& Fix()
{
    static SFixture s_Fix;
    static bool s_bOk = OpenShippedPack() && ParseSequence(Entry("models/camera.ani"), &s_Fix.seq) &&
                        s_Fix.path.Load("models/camera.ani") && ParseTerrain(Entry("models/canyon.smd"), &s_Fix.terrain);
    EXPECT_TRUE(s_bOk);
    if (s_bOk && !s_Fix.heights)
        s_Fix.heights.reset(new CHeightQuery(s_Fix.terrain));
    return s_Fix;
}

// A bone's position on the looped path at frame position f.
math::vector SplinePos(int bone, float f)
{
    CSequence& path = Fix().path;
    path.CalcBoneMatrices(f, 1.0f);
    const math::matrix m = path.GetBoneMatrix(bone);
    return math::vector(m.m[12], m.m[13], m.m[14]);
}

// How far a point is above the rock (very negative: outside the terrain).
float Clearance(const math::vector& p)
{
    float z;
    if (!Fix().heights->Height(p.x, p.y, &z))
        return -1e9f;
    return p.z - z;
}
}

TEST(CameraRecording, HasTheBonesAndALapOfSeveralMinutes)
{
    const SSequenceFile& s = Fix().seq;
    ASSERT_EQ(s.bones.size(), 3u);
    EXPECT_EQ(s.bones[Classic], "ClassicCamera");
    EXPECT_EQ(s.bones[PteroCamera], "PteroCamera");
    EXPECT_EQ(s.bones[Ptero], "Ptero");
    for (int p : s.parents)
        EXPECT_EQ(p, -1);
    const int frames = static_cast<int>(s.pos.size());
    for (const auto& f : s.pos)
        ASSERT_EQ(f.size(), 3u);
    EXPECT_NE(637 % frames, 0) << "the flock would fly in one spot";
    EXPECT_GE(frames / 2.0, 180.0) << "a lap at 2 key frames per second is too short";
}

TEST(CameraRecording, PathsAreSmoothAllTheWayRound)
{
    const SSequenceFile& s = Fix().seq;
    const int frames = static_cast<int>(s.pos.size());
    for (int bone = 0; bone < 3; ++bone)
    {
        double minStep = 1e9, maxStep = 0, maxTurn = 0;
        const float dt = 0.1f;
        math::vector prev = SplinePos(bone, 0), prevDir(0, 0, 0);
        for (float f = dt; f <= frames + 1.0f; f += dt)
        {
            math::vector p = SplinePos(bone, f);
            math::vector d = p - prev;
            double step = math::length(d);
            minStep = std::fmin(minStep, step);
            maxStep = std::fmax(maxStep, step);
            if (math::length(prevDir) > 0)
                maxTurn = std::fmax(maxTurn, std::acos(std::fmin(1.0f, math::dot(math::normalize(d), math::normalize(prevDir)))));
            prev = p;
            prevDir = d;
        }
        EXPECT_GT(minStep, 0.5 * maxStep) << "uneven speed on bone " << s.bones[bone];
        // Turn per tenth of a key frame (0.05 s at the default speed).
        EXPECT_LT(maxTurn, 0.03) << "sudden turn on bone " << s.bones[bone];
    }
}

TEST(CameraRecording, BonesLookTheWayTheyFly)
{
    const SSequenceFile& s = Fix().seq;
    const int frames = static_cast<int>(s.pos.size());
    for (int i = 0; i < frames; i += 7)
    {
        for (int bone = 0; bone < 3; ++bone)
        {
            math::matrix m = math::gen_euler_matrix(s.rot[i][bone]);
            math::vector x(m.m[0], m.m[1], m.m[2]), y(m.m[4], m.m[5], m.m[6]), z(m.m[8], m.m[9], m.m[10]);
            math::vector travel = math::normalize(SplinePos(bone, i + 0.5f) - SplinePos(bone, static_cast<float>(i)));
            if (bone == Classic)
            {
                // Looks along -x, z up.
                EXPECT_GT(math::dot(-x, travel), 0.9f) << "frame " << i;
                EXPECT_GT(z.z, 0.8f) << "frame " << i;
            }
            else
            {
                // Flyers: heading along z, up along y (the model faces +x with z up).
                EXPECT_GT(math::dot(z, travel), 0.95f) << s.bones[bone] << " frame " << i;
                EXPECT_GT(y.z, 0.8f) << s.bones[bone] << " frame " << i;
            }
        }
    }
}

TEST(CameraRecording, ChaseEyeStaysClearOfTheRockOverWholeLaps)
{
    const SSequenceFile& s = Fix().seq;
    const float rate = static_cast<float>(30 / 100.0 + 0.2) * 4;  // the default speed
    const double lap = s.pos.size() / rate;
    float worstEye = 1e9f, worstTarget = 1e9f, worstSight = 1e9f;
    // Start offsets across their range; the wander follows the filtered time alone.
    for (double offset : {0.0, 57.3, 123.4, 199.9})
        for (double F = 0; F < lap + 45.0; F += 0.05)
        {
            const float t = static_cast<float>(offset + F);
            const math::vector target = SplinePos(PteroCamera, rate * t);
            const math::vector eye = CalcChaseEye(target, F);
            worstEye = std::fmin(worstEye, Clearance(eye));
            worstTarget = std::fmin(worstTarget, Clearance(target));
            for (int k = 1; k < 8; ++k)
                worstSight = std::fmin(worstSight, Clearance(eye + (target - eye) * (k / 8.0f)));
        }
    EXPECT_GT(worstEye, 30.0f) << "the eye comes within 30 units of the rock below";
    EXPECT_GT(worstTarget, 60.0f) << "the camera's flyer comes too close to the rock";
    EXPECT_GT(worstSight, 20.0f) << "rock between the eye and the flyer";
}

TEST(CameraRecording, FlockAndClassicCameraStayClear)
{
    const SSequenceFile& s = Fix().seq;
    const int frames = static_cast<int>(s.pos.size());
    float flock = 1e9f, classic = 1e9f;
    for (float f = 0; f < frames; f += 0.05f)
    {
        flock = std::fmin(flock, Clearance(SplinePos(Ptero, f)));
        classic = std::fmin(classic, Clearance(SplinePos(Classic, f)));
    }
    EXPECT_GT(flock, 150.0f);   // the flock is drawn three times as large
    EXPECT_GT(classic, 40.0f);
}
