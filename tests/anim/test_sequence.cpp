// Sequence files: parsing, bind pose, look-ups; bone evaluation along the
// looped spline and along tracks; snapshots and blending.
#include "anim/Sequence.h"
#include "resources/PackReader.h"

#include "support/Blob.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

// Counts heap allocations, so that evaluation can be shown to make none.
static std::atomic<long> g_nAllocations{0};

// Kept out of line, so that the compiler does not pair malloc and free
// across the replaced operators and warn about a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    // The count goes up before malloc is tried and never goes down, so it is a running total of
    // requests. EvaluationAllocatesNothing compares two readings of it, hence a block that is
    // freed again at once would still show.
    ++g_nAllocations;
    // malloc(0) may return null, which would look like a failure here. Asking for one byte keeps
    // the rule that operator new returns a usable pointer even for size 0.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // The plain operator new must not return null; its callers use the result unchecked.
    throw std::bad_alloc();
}
// Blocks come from malloc above, so they have to go back through free. The sized form below is
// needed too, since the compiler may pick either one for a delete expression.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
// Loads from memory, so the tests of the format need neither a pack nor CPackReader::Init. The
// result of Load is passed on because many cases expect it to be false.
bool LoadText(CSequence& seq, const std::string& text)
{
    return seq.Load(Blob(text));
}

// Compares element by element and reports each one that differs. An eps of 0 demands equal values,
// which the tests use where the identity or a repeated calculation must come back unchanged.
void ExpectMatrixNear(const math::matrix& a, const math::matrix& b, float eps = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], eps) << "element " << i;
}

// The two-bone example: a root at height 10 and a wing 5 along x, turned
// about z by +0.5 in frame 0 and -0.5 in frame 1.
const char* kTwoBones =
    "bones {\n 0 body -1\n 1 wing 0\n}\n"
    "animation {\n"
    " frame 0 {\n  0 0 10 0 0 0\n  5 0 0 0 0 0.5\n }\n"
    " frame 1 {\n  0 0 12 0 0 0\n  5 0 0 0 0 -0.5\n }\n"
    "}\n";

// One bone moving along x: frame i is at (i, 0, 0), turned i * 0.1 about z.
std::string LineSequence(int frames)
{
    // A key is six numbers, position and then rotation, so only the first and the last vary. For i
    // = 2 the loop adds " frame 2 { 2 0 0 0 0 0.200000 }". Since x equals the frame number, a test
    // can read the evaluated frame position straight off the matrix.
    std::string text = "bones { 0 b -1 } animation {";
    for (int i = 0; i < frames; ++i)
        text += " frame " + std::to_string(i) + " { " + std::to_string(i) + " 0 0 0 0 " +
                std::to_string(i * 0.1) + " }";
    return text + " }";
}
}  // namespace

// Each case checks the counts as well as the result, because a failed load keeps what it had read
// up to then. The counts thus show where parsing stopped: "bones without brace" ends at once with
// 0 and 0, while in "brace glued to keyword" the word "bones{" is just another token, and the
// animation after it is still read as one frame.
TEST(SequenceLoad, ParseCases)
{
    struct SCase
    {
        const char* what;
        std::string text;
        bool ok;
        // Number of bones expected after the load, also when the load fails.
        int bones;
        int frames;
    };
    // One key of six numbers, enough for a skeleton of one bone. Cases with two bones that should
    // get past the key check spell out a frame of twelve numbers instead.
    const std::string frame = "frame 0 { 0 0 0 0 0 0 }";
    // In "short key eats the brace" the key has five numbers, so the frame's own brace is taken as
    // the sixth value. The brace meant for the animation block then closes the frame, and the text
    // ends with the block still open: one frame, but a failed load.
    const SCase cases[] = {
        {"worked example", kTwoBones, true, 2, 2},
        {"keywords in any case", "BONES { 0 a -1 } AnImAtIoN { FRAME x { 1 2 3 0 0 0 } }", true, 1, 1},
        {"animation before bones", "animation { " + frame + " } bones { 0 a -1 }", true, 1, 1},
        {"other tokens around the blocks", "mesh 3 { 1 2 } bones { 0 a -1 } tri x animation { " + frame + " }", true, 1, 1},
        {"text after both blocks unread", "bones { 0 a -1 } animation { " + frame + " } bones { 0 broken", true, 1, 1},
        {"a repeated block appends", "bones { 0 a -1 } bones { 1 b 0 } animation { frame 0 { 0 0 0 0 0 0 0 0 0 0 0 0 } }", true, 2, 1},
        {"empty blocks", "bones { } animation { }", true, 0, 0},
        {"only bones", "bones { 0 a -1 }", false, 1, 0},
        {"only animation", "animation { " + frame + " }", false, 0, 1},
        {"empty text", "", false, 0, 0},
        {"bones without brace", "bones 0 a -1 } animation { " + frame + " }", false, 0, 0},
        {"brace glued to keyword", "bones{ 0 a -1 } animation { " + frame + " }", false, 0, 1},
        {"end of data in bone entry", "animation { " + frame + " } bones { 0 a", false, 0, 1},
        {"not a frame", "bones { 0 a -1 } animation { fram 0 { 0 0 0 0 0 0 } }", false, 1, 0},
        {"frame label without brace", "bones { 0 a -1 } animation { frame 0 0 0 0 0 0 0 } }", false, 1, 0},
        {"short key eats the brace", "bones { 0 a -1 } animation { frame 0 { 0 0 0 0 0 } }", false, 1, 1},
        {"bones but no frames", "bones { 0 a -1 } animation { }", false, 1, 0},
        {"frame with fewer keys than bones", "bones { 0 a -1 1 b 0 } animation { " + frame + " }", false, 2, 1},
        {"parent is the bone itself", "bones { 0 a 0 } animation { " + frame + " }", false, 1, 1},
        {"parent after the bone", "bones { 0 a 1 1 b -1 } animation { frame 0 { 0 0 0 0 0 0 0 0 0 0 0 0 } }", false, 2, 1},
        {"parent beyond the last bone", "bones { 0 a -1 1 b 7 } animation { frame 0 { 0 0 0 0 0 0 0 0 0 0 0 0 } }", false, 2, 1},
    };
    for (const SCase& c : cases)
    {
        // A new object for each case, so that counts left by one text cannot satisfy the next.
        CSequence seq;
        EXPECT_EQ(LoadText(seq, c.text), c.ok) << c.what;
        EXPECT_EQ(seq.GetBonesCount(), c.bones) << c.what;
        EXPECT_EQ(seq.GetFramesCount(), c.frames) << c.what;
    }
}

// Loads by name through the pack. The reader is shared static state, so Init has to come before
// the first Load by name and Done ends the test.
TEST(SequenceLoad, FromThePack)
{
    // The second entry has bones but no animation, so it is found in the pack and still fails to
    // load, unlike the missing entry.
    CTestPack pack({{"models/camera.ani", kTwoBones}, {"models/broken.ani", "bones { 0 a -1 }"}});
    ASSERT_TRUE(pack.Ok()) << pack.Error();
    ASSERT_TRUE(CPackReader::Init(pack.Path().c_str()));
    CSequence seq;
    // The entry is stored as "models/camera.ani"; the lookup must ignore case.
    EXPECT_TRUE(seq.Load("MODELS/Camera.ani"));
    EXPECT_EQ(seq.GetBoneIdByName("wing"), 1);
    EXPECT_FALSE(seq.Load("models/missing.ani"));
    EXPECT_EQ(seq.GetBonesCount(), 2);  // a missing entry changes nothing
    EXPECT_FALSE(seq.Load("models/broken.ani"));
    CPackReader::Done();
}

// A null blob is refused before anything is cleared, so the bones and frames of the earlier load
// remain. A text that fails while being parsed gives no such promise.
TEST(SequenceLoad, AbsentBlobLeavesTheSequenceAsItWas)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, kTwoBones));
    EXPECT_FALSE(seq.Load(std::unique_ptr<IData>()));
    EXPECT_EQ(seq.GetBonesCount(), 2);
    EXPECT_EQ(seq.GetFramesCount(), 2);
}

TEST(SequenceLoad, KeysAndParentsAsRead)
{
    CSequence seq;
    // The frame holds 18 numbers, which is three keys of six for the three bones. Bone 1 gets
    // position (4, 5, 6) without rotation, and bone 2 gets all zeros.
    ASSERT_TRUE(LoadText(seq, "animation { frame 0 { 1 2 3 0.5 -0.25 1e-1 4 5 6 0 0 0 0 0 0 0 0 0 } } "
                              "bones { 0 root -5 1 Mid x 2 tip 1 }"));
    // Keys go to bones by position even though the skeleton came second.
    EXPECT_FLOAT_EQ(seq.GetKeyPos(0, 0).y, 2.0f);
    EXPECT_FLOAT_EQ(seq.GetKeyRot(0, 0).x, 0.5f);
    EXPECT_FLOAT_EQ(seq.GetKeyRot(0, 0).y, -0.25f);
    EXPECT_FLOAT_EQ(seq.GetKeyRot(0, 0).z, 0.1f);
    EXPECT_FLOAT_EQ(seq.GetKeyPos(1, 0).z, 6.0f);
    // Out of range: the zero vector.
    for (int bone : {-1, 3})
        EXPECT_FLOAT_EQ(seq.GetKeyPos(bone, 0).x, 0.0f);
    // There is one frame only, so frame 1 is already past the end.
    EXPECT_FLOAT_EQ(seq.GetKeyPos(0, 1).x, 0.0f);
    EXPECT_FLOAT_EQ(seq.GetKeyRot(0, -1).x, 0.0f);

    // A parent of -5 is a root; a parent that is no number reads as 0.
    seq.CalcBoneMatrices(0.0f, 1.0f);
    EXPECT_FLOAT_EQ(seq.GetBoneMatrix(0)[12], 1.0f);
    // Bone 1 should sit at its own key position carried through the matrix of bone 0. Were its
    // parent "x" read as no parent, it would stay at (4, 5, 6) and the comparisons below would
    // fail.
    const math::vector mid = math::transform_point(seq.GetBoneMatrix(0), math::vector(4, 5, 6));
    EXPECT_NEAR(seq.GetBoneMatrix(1)[12], mid.x, 1e-4f);
    EXPECT_NEAR(seq.GetBoneMatrix(1)[14], mid.z, 1e-4f);
    // The tip's key is all zeros, so with bone 1 as its parent it lies exactly where bone 1 does.
    EXPECT_NEAR(seq.GetBoneMatrix(2)[12], mid.x, 1e-4f);
}

// Names are matched without regard to case, and a name that is not found, is empty or is null
// gives -1. That value may be passed on to GetBoneMatrix, which answers an index out of range with
// the identity.
TEST(SequenceLoad, LookUpsByName)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, "bones { 0 Wing -1 1 wing 0 2 Tail 0 } animation { frame 0 { "
                              "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 } }"));
    EXPECT_EQ(seq.GetBoneIdByName("WING"), 0);  // the first of two equal names
    EXPECT_EQ(seq.GetBoneIdByName("tail"), 2);
    EXPECT_EQ(seq.GetBoneIdByName("Head"), -1);
    EXPECT_EQ(seq.GetBoneIdByName(""), -1);
    EXPECT_EQ(seq.GetBoneIdByName(nullptr), -1);

    const math::matrix identity;
    ExpectMatrixNear(seq.GetBoneMatrix(-1), identity, 0.0f);
    ExpectMatrixNear(seq.GetBoneMatrix(3), identity, 0.0f);
    // The count itself is the first index past the end, here 3.
    ExpectMatrixNear(seq.GetInvBaseBoneMatrix(seq.GetBonesCount()), identity, 0.0f);
}

TEST(SequenceLoad, BindPoseOfTwoBoneChain)
{
    CSequence seq;
    // Without rotations the model-space places are plain sums: the body at (0, 0, 10) and the wing
    // at (0, 0, 10) + (5, 0, 0) = (5, 0, 10). The inverse bind matrices are then translations by
    // the negated places.
    ASSERT_TRUE(LoadText(seq, "bones { 0 body -1 1 wing 0 } animation { frame 0 { 0 0 10 0 0 0 5 0 0 0 0 0 } }"));
    ExpectMatrixNear(seq.GetInvBaseBoneMatrix(0), math::translation(math::vector(0, 0, -10)), 1e-6f);
    ExpectMatrixNear(seq.GetInvBaseBoneMatrix(1), math::translation(math::vector(-5, 0, -10)), 1e-6f);

    // With rotations, the pose at frame 0 times the inverse bind pose is the
    // identity for every bone.
    ASSERT_TRUE(LoadText(seq, kTwoBones));
    // Time 0 falls on frame 0, the frame the bind pose is built from; at another time the product
    // below would not be the identity.
    seq.CalcBoneMatrices(0.0f, 2.0f);
    for (int i = 0; i < seq.GetBonesCount(); ++i)
        ExpectMatrixNear(seq.GetBoneMatrix(i) * seq.GetInvBaseBoneMatrix(i), math::matrix());
    // The wing hangs off the body: 5 along x from (0, 0, 10).
    EXPECT_NEAR(seq.GetBoneMatrix(1)[12], 5.0f, 1e-5f);
    EXPECT_NEAR(seq.GetBoneMatrix(1)[14], 10.0f, 1e-5f);
}

TEST(SeqEval, WrapFrameCases)
{
    // A looped track from 1 to 19 has a lap of 19 frames, because the way from 19 back to 1 counts
    // as one more. Positions from 1 up to but not including 20 stay: 19.75 is kept, 20.5 becomes
    // 20.5 - 19 = 1.5, and -37.5 becomes -37.5 + 3 * 19 = 19.5.
    const STrackInfo loop = {1, 19, 10.0f, true};
    // Without the loop flag the position is clamped to 1 and 19 instead.
    const STrackInfo hold = {1, 19, 10.0f, false};
    // The last frame lies before the first, so there is no lap to wrap by; any position gives the
    // first frame, 5.
    const STrackInfo inverted = {5, 3, 10.0f, true};
    struct SCase
    {
        const STrackInfo* track;
        float x;
        float expected;
    };
    const SCase cases[] = {
        {&loop, 0.25f, 19.25f}, {&loop, 20.5f, 1.5f}, {&loop, 1.0f, 1.0f},   {&loop, 19.75f, 19.75f},
        {&loop, -37.5f, 0.5f + 19.0f}, {&loop, 58.0f, 1.0f},                  {&hold, -3.0f, 1.0f},
        {&hold, 25.0f, 19.0f},  {&hold, 7.5f, 7.5f},  {&inverted, 9.0f, 5.0f}, {&inverted, -9.0f, 5.0f},
    };
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(WrapFrame(*c.track, c.x), c.expected) << "x = " << c.x << " loop " << c.track->m_bLoop;
}

// At 10 frames per second the lap of 19 frames takes 1.9 seconds. Looping at 1.85 gives position 1
// + 18.5 = 19.5, halfway between x = 19 and x = 1, hence 10; at 2.0 it gives 21, which wraps to 2.
// Held, the pose stays at frame 19 from 1.8 seconds on.
TEST(SeqEval, TrackOneToNineteenAtTenFps)
{
    CSequence seq;
    // Twenty frames, 0 to 19, so the track's last frame is also the last that exists.
    ASSERT_TRUE(LoadText(seq, LineSequence(20)));
    STrackInfo track = {1, 19, 10.0f, true};
    struct SCase
    {
        bool loop;
        float time;
        float x;      // position along x
        float angle;  // rotation about z
    };
    const SCase cases[] = {
        {true, 0.0f, 1.0f, 0.1f},
        {true, 1.85f, 10.0f, 1.0f},  // halfway from frame 19 back to frame 1
        {true, 1.9f, 1.0f, 0.1f},
        {true, 2.0f, 2.0f, 0.2f},
        {false, 0.0f, 1.0f, 0.1f},
        {false, 1.8f, 19.0f, 1.9f},
        {false, 1.85f, 19.0f, 1.9f},
        {false, 7.0f, 19.0f, 1.9f},
    };
    for (const SCase& c : cases)
    {
        track.m_bLoop = c.loop;
        seq.CalcBoneMatrices(track, c.time);
        const math::matrix m = seq.GetBoneMatrix(0);
        EXPECT_NEAR(m[12], c.x, 2e-3f) << c.time << (c.loop ? " looping" : " held");
        // The first column is the turned x axis, so atan2 gives back the angle about z. The
        // largest angle here, 1.9, is below pi and comes back without a jump.
        EXPECT_NEAR(std::atan2(m[1], m[0]), c.angle, 2e-3f) << c.time << (c.loop ? " looping" : " held");
    }
}

// Tracks may name frames the file does not have, and their positions must be brought into the
// range of real keys. With four frames at x = 0 to 3, an x outside that span would betray a key
// read from elsewhere.
TEST(SeqEval, TrackBeyondTheFramesStaysInside)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, LineSequence(4)));
    // One track ends far past the last frame, one lies wholly before frame 0, and one has its last
    // frame before its first.
    const STrackInfo tracks[] = {{2, 40, 10.0f, true}, {-6, -2, 10.0f, false}, {3, 1, 10.0f, true}};
    for (const STrackInfo& track : tracks)
        for (float t : {0.0f, 0.37f, 3.0f})
        {
            seq.CalcBoneMatrices(track, t);
            const float x = seq.GetBoneMatrix(0)[12];
            EXPECT_GE(x, 0.0f);
            EXPECT_LE(x, 3.0f);
        }
}

TEST(SeqEval, SplinePassesThroughKeysAndLapsWithoutSeam)
{
    CSequence seq;
    const std::string text =
        "bones { 0 body -1 1 wing 0 } animation {"
        " frame 0 { 0 0 10 0 0 0 5 0 0 0 0 0.5 }"
        " frame 1 { 20 5 12 0.2 0 1 5 1 0 0 0.3 -0.5 }"
        " frame 2 { 40 -5 8 0 0.4 2 5 0 2 0 0 0.2 }"
        " frame 3 { 10 -20 9 -0.3 0 3 4 0 0 0.1 0 0 }"
        " frame 4 { -5 -10 11 0 0 4 5 0 0 0 0 0.7 } }";
    ASSERT_TRUE(LoadText(seq, text));
    // At 2 frames per second the five frames make a lap of 5 / 2 = 2.5 seconds, and k / rate lands
    // on frame k without rounding.
    const float rate = 2.0f;
    const int n = seq.GetFramesCount();

    seq.CalcBoneMatrices(0.0f, rate);
    // Copied, because the next evaluation overwrites the matrices held in seq.
    const math::matrix body0 = seq.GetBoneMatrix(0), wing0 = seq.GetBoneMatrix(1);
    seq.CalcBoneMatrices(n / rate, rate);
    ExpectMatrixNear(seq.GetBoneMatrix(0), body0);
    ExpectMatrixNear(seq.GetBoneMatrix(1), wing0);

    // At integral frame positions the path is exactly at the keys.
    for (int k = 0; k < n; ++k)
    {
        seq.CalcBoneMatrices(k / rate, rate);
        // Bone 0 has no parent, so its model-space matrix must equal its key directly.
        const math::vector p = seq.GetKeyPos(0, k);
        EXPECT_NEAR(seq.GetBoneMatrix(0)[12], p.x, 1e-4f) << k;
        EXPECT_NEAR(seq.GetBoneMatrix(0)[13], p.y, 1e-4f) << k;
        const math::matrix r = math::gen_euler_matrix(seq.GetKeyRot(0, k));
        // These are the nine rotation elements; 12 to 14 hold the translation, which is compared
        // separately.
        for (int e : {0, 1, 2, 4, 5, 6, 8, 9, 10})
            EXPECT_NEAR(seq.GetBoneMatrix(0)[e], r[e], 1e-4f) << "frame " << k << " element " << e;
    }

    // A rate of 0 or below is read as 1 frame per second.
    seq.CalcBoneMatrices(2.3f, 1.0f);
    // 2.3 seconds at rate 1 lies between frames 2 and 3, so the comparison covers an interpolated
    // pose and not just a key.
    const math::matrix atRateOne = seq.GetBoneMatrix(1);
    for (float fps : {0.0f, -4.0f})
    {
        seq.CalcBoneMatrices(2.3f, fps);
        ExpectMatrixNear(seq.GetBoneMatrix(1), atRateOne, 0.0f);
    }
}

// With a single frame, the path leads from the key back to the same key. At 2 frames per second
// 0.3 seconds is position 0.6, so interpolation does run, and it must not move or turn the bone.
TEST(SeqEval, OneFrameSequenceHoldsItsPose)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, "bones { 0 a -1 } animation { frame 0 { 3 4 5 0.1 0.2 0.3 } }"));
    seq.CalcBoneMatrices(0.0f, 2.0f);
    const math::matrix pose = seq.GetBoneMatrix(0);
    for (float t : {0.3f, 7.0f, 123.4f})
    {
        seq.CalcBoneMatrices(t, 2.0f);
        ExpectMatrixNear(seq.GetBoneMatrix(0), pose, 1e-5f);
    }
}

TEST(SeqEval, BlendWeightsZeroAndOne)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, kTwoBones));
    // One frame per second, so the times 0 and 1 give exactly frames 0 and 1.
    const STrackInfo track = {0, 1, 1.0f, false};

    seq.CalcBoneMatrices(track, 0.0f);
    CSeqSnapshot snapshot;
    // The snapshot takes the pose last evaluated, frame 0 here, so it has to be taken before the
    // next CalcBoneMatrices.
    seq.GetSnapshot(&snapshot);
    ASSERT_EQ(snapshot.m_States.size(), 2u);
    const math::matrix from[2] = {seq.GetBoneMatrix(0), seq.GetBoneMatrix(1)};

    seq.CalcBoneMatrices(track, 1.0f);
    const math::matrix to[2] = {seq.GetBoneMatrix(0), seq.GetBoneMatrix(1)};

    // The weight belongs to the current pose: 1 keeps frame 1, 0 gives back the snapshot.
    seq.BlendBoneMatrices(&snapshot, 1.0f);
    for (int i = 0; i < 2; ++i)
        ExpectMatrixNear(seq.GetBoneMatrix(i), to[i]);
    seq.BlendBoneMatrices(&snapshot, 0.0f);
    for (int i = 0; i < 2; ++i)
        ExpectMatrixNear(seq.GetBoneMatrix(i), from[i]);

    // Halfway: the wing's model-space angle is halfway between +0.5 and -0.5.
    seq.CalcBoneMatrices(track, 1.0f);
    // Blending writes its result over the bone matrices, hence the fresh evaluation of frame 1
    // before it. The body's height then comes out as (10 + 12) / 2 = 11.
    seq.BlendBoneMatrices(&snapshot, 0.5f);
    EXPECT_NEAR(std::atan2(seq.GetBoneMatrix(1)[1], seq.GetBoneMatrix(1)[0]), 0.0f, 1e-5f);
    EXPECT_NEAR(seq.GetBoneMatrix(0)[14], 11.0f, 1e-5f);

    // A snapshot with too few states blends only the bones it has.
    CSeqSnapshot small;
    small.SetSize(1);
    small.m_States[0].m_Pos = math::vector(1, 2, 3);
    seq.CalcBoneMatrices(track, 1.0f);
    // Weight 0 moves bone 0 wholly to the snapshot's position. Bone 1 keeps its matrix although
    // its parent moved, since each bone is blended in model space on its own and not through the
    // hierarchy.
    seq.BlendBoneMatrices(&small, 0.0f);
    EXPECT_FLOAT_EQ(seq.GetBoneMatrix(0)[12], 1.0f);
    ExpectMatrixNear(seq.GetBoneMatrix(1), to[1]);
}

// Neither setting the same size again nor growing may reset states already stored.
TEST(SeqEval, SnapshotSetSizeKeepsStates)
{
    CSeqSnapshot snapshot;
    snapshot.SetSize(3);
    snapshot.m_States[2].m_Pos = math::vector(7, 8, 9);
    snapshot.SetSize(3);
    EXPECT_FLOAT_EQ(snapshot.m_States[2].m_Pos.y, 8.0f);
    snapshot.SetSize(4);
    EXPECT_FLOAT_EQ(snapshot.m_States[2].m_Pos.z, 9.0f);
    EXPECT_EQ(snapshot.m_States.size(), 4u);
}

TEST(SeqEval, EvaluationAllocatesNothing)
{
    CSequence seq;
    ASSERT_TRUE(LoadText(seq, kTwoBones));
    CSeqSnapshot snapshot;
    const STrackInfo track = {0, 1, 10.0f, true};
    // Evaluating and taking a snapshot once beforehand lets the buffers reach their size, so that
    // allocations made only the first time are not counted.
    seq.CalcBoneMatrices(track, 0.0f);
    seq.GetSnapshot(&snapshot);

    const long before = g_nAllocations.load();
    for (int i = 0; i < 10; ++i)
    {
        // The times run past the ends of both the sequence and the track, so wrapping is covered
        // by the count as well.
        seq.CalcBoneMatrices(i * 0.37f, 2.0f);
        seq.CalcBoneMatrices(track, i * 0.11f);
        seq.GetSnapshot(&snapshot);
        seq.BlendBoneMatrices(&snapshot, 0.3f);
        (void)seq.GetBoneIdByName("wing");
    }
    EXPECT_EQ(g_nAllocations.load(), before);
}

TEST(SeqEval, FailedLoadIsNeverEvaluatedPastItsKeys)
{
    // Bones were read, then the file broke off: evaluating must not read
    // frames that do not exist.
    CSequence seq;
    // Frame 0 has a key for only one of the two bones, and frame 1 breaks off before its first
    // key.
    EXPECT_FALSE(LoadText(seq, "bones { 0 a -1 1 b 0 } animation { frame 0 { 1 2 3 0 0 0 } frame 1 {"));
    // 1.5 seconds at 2 frames per second asks for position 3, and the track below names frames up
    // to 3, both beyond what was read.
    seq.CalcBoneMatrices(1.5f, 2.0f);
    seq.CalcBoneMatrices(STrackInfo{0, 3, 10.0f, true}, 0.5f);
    // Bone 1 never had a key, so its matrix must still be exactly the identity.
    ExpectMatrixNear(seq.GetBoneMatrix(1), math::matrix(), 0.0f);
}
