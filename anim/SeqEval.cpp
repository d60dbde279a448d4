// Bone evaluation: the looped spline over all frames, the linear track, the
// snapshot of a pose and the blend from it. Nothing here allocates, except a
// snapshot whose size changes.
#include "anim/Sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// T(p) * R(q): the rotation matrix with p as its translation.
math::matrix PoseMatrix(const math::vector& p, const math::quat& q)
{
    // The quaternion fills the rotation part; elements 12 to 14 are the translation column, so a
    // product applies its right-hand matrix first.
    math::matrix m = q;
    m[12] = p.x;
    m[13] = p.y;
    m[14] = p.z;
    return m;
}

math::vector Translation(const math::matrix& m)
{
    return math::vector(m[12], m[13], m[14]);
}

math::quat Rotation(const math::matrix& m)
{
    math::quat q;
    q = m;
    return q;
}

// Non-negative remainder, also for negative a.
int64_t Mod(int64_t a, int64_t n)
{
    // C++ gives the remainder the sign of a: -1 % 5 is -1, which becomes 4 here. n must be
    // positive.
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}
}  // namespace

void CSeqSnapshot::SetSize(unsigned count)
{
    m_States.resize(count);
}

float WrapFrame(const STrackInfo& track, float frame)
{
    if (track.m_bLoop)
    {
        // A track whose end lies before its start has no loop to wrap around.
        const int len = track.m_nEndFrame - track.m_nStartFrame + 1;
        if (len <= 0)
            return static_cast<float>(track.m_nStartFrame);
        // Only the whole part is wrapped and the fraction is added back. On a looping track from
        // 10 to 14 (len 5), frame 15.25 gives d = 5, remainder 0 and result 10.25; frame 9.5 gives
        // d = -1, remainder 4 and result 14.5.
        const float k = std::floor(frame);
        const int64_t d = static_cast<int64_t>(k) - track.m_nStartFrame;
        return static_cast<float>(track.m_nStartFrame + Mod(d, len)) + (frame - k);
    }
    if (frame < static_cast<float>(track.m_nStartFrame))
        return static_cast<float>(track.m_nStartFrame);
    return std::min(static_cast<float>(track.m_nEndFrame), frame);
}

void CSequence::_HierarchyPass()
{
    // One forward pass is enough because a parent's index is smaller than its child's, so the
    // parent's matrix is already in model space when the child reads it. Run it once per
    // evaluation, after every local matrix is written; a second run would apply the parents twice.
    for (SBone& bone : m_Bones)
        if (bone.m_nParent >= 0)
            bone.m_Matrix = m_Bones[bone.m_nParent].m_Matrix * bone.m_Matrix;
}

void CSequence::CalcBoneMatrices(float time, float fps)
{
    // A posable sequence has a key for every bone in every frame, so the loops below index keys
    // unchecked. The empty test is still needed: a file with neither bones nor frames loads
    // successfully.
    if (!m_bPosable || m_Frames.empty())
        return;
    const float rate = fps > 0.0f ? fps : 1.0f;
    const float f = rate * time;
    const float base = std::floor(f);
    // floor rounds down for negative times too, so s stays a forward fraction: f = -0.25 gives
    // base -1 and s 0.75.
    const float s = f - base;

    const int64_t n = static_cast<int64_t>(m_Frames.size());
    size_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
    if (n > 1)
    {
        // The curve runs from i1 to i2, with i0 and i3 shaping its ends. With n = 4 and base 3 the
        // indices i0 to i3 are 2, 3, 0, 1, which closes the loop. A single frame keeps all four at
        // 0.
        const int64_t k = Mod(static_cast<int64_t>(base), n);
        i1 = static_cast<size_t>(k);
        i0 = static_cast<size_t>(k == 0 ? n - 1 : k - 1);
        i2 = static_cast<size_t>((k + 1) % n);
        i3 = static_cast<size_t>((k + 2) % n);
    }
    const std::vector<SKey>& f0 = m_Frames[i0];
    const std::vector<SKey>& f1 = m_Frames[i1];
    const std::vector<SKey>& f2 = m_Frames[i2];
    const std::vector<SKey>& f3 = m_Frames[i3];
    for (size_t j = 0; j < m_Bones.size(); ++j)
    {
        math::quat q0 = math::gen_euler_quat(f0[j].m_Rot);
        math::quat q1 = math::gen_euler_quat(f1[j].m_Rot);
        math::quat q2 = math::gen_euler_quat(f2[j].m_Rot);
        math::quat q3 = math::gen_euler_quat(f3[j].m_Rot);
        const math::quat q = math::quat_catmull_rom(q0, q1, q2, q3, s);
        const math::vector p = math::catmull_rom<math::vector>(f0[j].m_Pos, f1[j].m_Pos, f2[j].m_Pos, f3[j].m_Pos, s);
        m_Bones[j].m_Matrix = PoseMatrix(p, q);
    }
    _HierarchyPass();
}

void CSequence::CalcBoneMatrices(const STrackInfo& track, float time)
{
    if (!m_bPosable || m_Frames.empty())
        return;
    const float f = static_cast<float>(track.m_nStartFrame) + time * track.m_fFPS;
    const float base = std::floor(f);
    const float s = f - base;

    // Frames the track names beyond the sequence are clamped to its ends.
    const int last = GetFramesCount() - 1;
    const int a = std::clamp(static_cast<int>(WrapFrame(track, base)), 0, last);
    // The successor is wrapped as well: at frame 14 of a looping track from 10 to 14, b is 10. On
    // a track that does not loop, b stays on the end frame, so s no longer matters and the pose
    // holds.
    const int b = std::clamp(static_cast<int>(WrapFrame(track, static_cast<float>(a + 1))), 0, last);
    const std::vector<SKey>& fa = m_Frames[a];
    const std::vector<SKey>& fb = m_Frames[b];
    for (size_t j = 0; j < m_Bones.size(); ++j)
    {
        const math::quat q = math::slerp(math::gen_euler_quat(fa[j].m_Rot), math::gen_euler_quat(fb[j].m_Rot), s);
        const math::vector p = math::linear<math::vector>(fa[j].m_Pos, fb[j].m_Pos, s);
        m_Bones[j].m_Matrix = PoseMatrix(p, q);
    }
    _HierarchyPass();
}

void CSequence::GetSnapshot(CSeqSnapshot* snapshot) const
{
    if (!snapshot)
        return;
    snapshot->SetSize(static_cast<unsigned>(m_Bones.size()));
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        // The matrices already include their parents, so the stored states are in model space.
        // Take the snapshot before evaluating the new track, which overwrites them.
        snapshot->m_States[i].m_Pos = Translation(m_Bones[i].m_Matrix);
        snapshot->m_States[i].m_Rot = Rotation(m_Bones[i].m_Matrix);
    }
}

void CSequence::BlendBoneMatrices(const CSeqSnapshot* snapshot, float weight)
{
    if (!snapshot)
        return;
    // Bones the snapshot has no state for keep the current pose.
    const size_t count = std::min(m_Bones.size(), snapshot->m_States.size());
    for (size_t i = 0; i < count; ++i)
    {
        const SBoneState& from = snapshot->m_States[i];
        math::matrix& m = m_Bones[i].m_Matrix;
        const math::quat q = math::slerp(from.m_Rot, Rotation(m), weight);
        const math::vector p = math::linear<math::vector>(from.m_Pos, Translation(m), weight);
        // No hierarchy pass may follow, since both poses already contain the parents' transforms.
        // The result replaces the current pose, so evaluate the track again before the next blend;
        // otherwise it would start from the blended matrices.
        m = PoseMatrix(p, q);
    }
}
