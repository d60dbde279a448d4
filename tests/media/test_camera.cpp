// The camera recording: bones and lap length, smooth paths, orientations,
// the flyers and the chase eye clear of the rock over whole laps, and what
// the chase view shows: rock and sky around the camera's flyer, and the
// flock crossing the frame.
#include "media/FlightView.h"
#include "media/MediaFiles.h"

#include "anim/Sequence.h"
#include "core/Camera.h"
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

// How far a point is above the rock (very negative: outside the terrain);
// with a radius, the least over a ring of points around it as well, so that
// a wing tip over a ledge or in a wall counts.
float Clearance(const math::vector& p, float radius = 0)
{
    float least = 1e9f;
    for (int k = 0; k < (radius > 0 ? 9 : 1); ++k)
    {
        const float a = k * 0.785398f;
        const float r = k == 0 ? 0 : radius;
        float z;
        if (!Fix().heights->Height(p.x + r * std::cos(a), p.y + r * std::sin(a), &z))
            return -1e9f;
        least = std::fmin(least, p.z - z);
    }
    return least;
}

HeightFn Terrain()
{
    return [](float x, float y, float* z) { return Fix().heights->Height(x, y, z); };
}

const float kRate = CameraPathRate(30);  // the default speed
const float kFlyerSpan = 60.0f;             // the model's wingspan
const float kFlockSpan = 3.0f * kFlyerSpan;  // a flock member's

int Frames() { return static_cast<int>(Fix().seq.pos.size()); }
double Lap() { return Frames() / kRate; }
// Where the camera's flyer is after F seconds of a run that started at the offset.
math::vector CameraTarget(double offset, double F)
{
    return SplinePos(PteroCamera, kRate * LoopedPathTime(offset + F, kRate, Frames()));
}
math::vector FlockMember(int i, double F)
{
    return SplinePos(Ptero, LoopedPathTime(F + 637.0 * i, 1.0f, Frames()));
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
    float worstEye = 1e9f, worstTarget = 1e9f, worstSight = 1e9f;
    // Start offsets across their range; the wander follows the filtered time alone.
    for (double offset : {0.0, 57.3, 123.4, 199.9})
        for (double F = 0; F < Lap() + 45.0; F += 0.05)
        {
            const math::vector target = CameraTarget(offset, F);
            const math::vector eye = CalcChaseEye(target, F);
            worstEye = std::fmin(worstEye, Clearance(eye, 10.0f));
            worstTarget = std::fmin(worstTarget, Clearance(target, kFlyerSpan / 2));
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
        flock = std::fmin(flock, Clearance(SplinePos(Ptero, f), kFlockSpan / 2));
        classic = std::fmin(classic, Clearance(SplinePos(Classic, f), 10.0f));
    }
    EXPECT_GT(flock, 100.0f);
    EXPECT_GT(classic, 40.0f);
}

// Sampled once a second over whole laps from two start offsets: the frame
// is seldom all floor (a look down from too low) or all sky (a look up from
// too high), and on average shows plenty of both rock and sky.
TEST(ChaseView, ShowsTheFlyerAgainstRockAndSky)
{
    int frames = 0, floorFilled = 0, skyAlone = 0;
    SViewShares mean;
    for (double offset : {0.0, 100.0})
        for (double F = 0; F < Lap(); F += 1.0)
        {
            const SViewShares v = ViewShares(Terrain(), ChaseView(CameraTarget(offset, F), F, 960, 540), 16, 9);
            ++frames;
            floorFilled += v.floor > 0.85f;
            skyAlone += v.sky > 0.9f;
            mean.sky += v.sky / 2;
            mean.floor += v.floor / 2;
            mean.rock += v.rock / 2;
        }
    mean.sky /= frames / 2;
    mean.floor /= frames / 2;
    mean.rock /= frames / 2;
    EXPECT_LT(floorFilled, frames * 0.12) << "frames filled by the floor";
    EXPECT_LT(skyAlone, frames * 0.15) << "frames of sky alone";
    EXPECT_GT(mean.sky, 0.25f);
    EXPECT_GT(mean.rock, 0.30f);
    EXPECT_LT(mean.floor, 0.35f);
}

// A member crosses the frame when it stays in view, unhidden and within
// 2000 units (some 45 pixels of wingspan on a 960-pixel frame), for a
// second or more. Over a lap several members do, none ever near the eye
// or the camera's flyer.
TEST(ChaseView, FlockCrossesTheFrameInEveryLap)
{
    const double step = 0.25;
    float nearest = 1e9f;
    for (double offset : {0.0, 100.0})
    {
        int inView[10] = {}, passes = 0, members = 0;
        bool seen[10] = {};
        for (double F = 0; F < Lap(); F += step)
        {
            const math::vector target = CameraTarget(offset, F);
            const SChaseView view = ChaseView(target, F, 960, 540);
            for (int i = 0; i < 10; ++i)
            {
                const math::vector p = FlockMember(i, F);
                nearest = std::fmin(nearest, std::fmin(math::length(p - view.eye), math::length(p - target)));
                float sx, sy, depth;
                const bool in = view.Project(p, &sx, &sy, &depth) && depth < 2000 && ClearLine(Terrain(), view.eye, p);
                inView[i] = in ? inView[i] + 1 : 0;
                if (inView[i] == static_cast<int>(1.0 / step))
                {
                    ++passes;
                    members += !seen[i];
                    seen[i] = true;
                }
            }
        }
        EXPECT_GE(members, 6) << "start offset " << offset;
        EXPECT_GE(passes, 9) << "start offset " << offset;
    }
    // The near plane is 5 units from the eye; a member's wings reach 60.
    EXPECT_GT(nearest, 200.0f);
}
