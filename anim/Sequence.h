// CSequence: a skeleton (named bones with parents) and key frames giving each
// bone a position and Euler rotation relative to its parent. Loaded from the
// "bones" / "animation" text blocks; evaluated into one model-space matrix per
// bone, either as a closed spline loop over all frames (camera and flight
// paths) or as a linearly interpolated track (creature animations).
#pragma once

#include "anim/Math.h"
#include "resources/Data.h"

#include <memory>
#include <string>
#include <vector>

// A range of frames played at a rate, looping or holding its last frame.
struct STrackInfo
{
    int m_nStartFrame;
    int m_nEndFrame;  // inclusive
    float m_fFPS;
    bool m_bLoop;
};

// One bone's model-space pose in a snapshot.
struct SBoneState
{
    math::vector m_Pos;
    math::quat m_Rot;
};

// A captured pose, blended from while switching tracks.
class CSeqSnapshot
{
public:
    // Resizes to count states when the size differs; kept states are unchanged.
    void SetSize(unsigned count);

    std::vector<SBoneState> m_States;
};

// Maps a frame position onto the track: looping tracks wrap (keeping the
// fraction), others clamp to the first and last frame.
float WrapFrame(const STrackInfo& track, float frame);

class CSequence
{
public:
    struct SBone
    {
        std::string m_Name;
        math::matrix m_InvBaseMatrix;  // inverse of the bind-pose model-space matrix
        math::matrix m_Matrix;         // current model-space pose
        int m_nParent;                 // -1 for a root, else smaller than the bone's index
    };
    struct SKey
    {
        math::vector m_Pos;  // in the parent's space
        math::vector m_Rot;  // Euler angles in radians, about x, then y, then z
    };

    CSequence();
    ~CSequence();

    // Reads the named entry from the pack and parses it.
    bool Load(const char* name);
    // Parses the blob (owned, released before returning). False on a
    // malformed file; what was read so far may remain and must not be used.
    bool Load(std::unique_ptr<IData> data);

    int GetFramesCount() const { return static_cast<int>(m_Frames.size()); }
    int GetBonesCount() const { return static_cast<int>(m_Bones.size()); }
    // First bone whose name matches ignoring ASCII case, or -1.
    int GetBoneIdByName(const char* name) const;
    // Zero for indices out of range.
    math::vector GetKeyPos(int bone, int frame) const;
    math::vector GetKeyRot(int bone, int frame) const;
    // Identity for indices out of range.
    math::matrix GetBoneMatrix(int bone) const;
    math::matrix GetInvBaseBoneMatrix(int bone) const;

    // Closed Catmull-Rom loop through all frames at fps frames per second
    // (1 when fps is not positive); one lap takes frames / fps seconds.
    void CalcBoneMatrices(float time, float fps);
    // Linear interpolation along a track, time in seconds since its start.
    void CalcBoneMatrices(const STrackInfo& track, float time);
    // Stores the current pose in the snapshot, resized to the bone count.
    void GetSnapshot(CSeqSnapshot* snapshot) const;
    // Blends each bone between the snapshot (weight 0) and the current pose
    // (weight 1), in model space.
    void BlendBoneMatrices(const CSeqSnapshot* snapshot, float weight);

private:
    bool _Parse(const unsigned char* data, uint32_t size);
    bool _Validate() const;
    void _Setup();
    void _HierarchyPass();
    const SKey* _Key(int bone, int frame) const;

    std::vector<SBone> m_Bones;
    std::vector<std::vector<SKey>> m_Frames;
    bool m_bPosable;  // the last load succeeded, so evaluation reads only existing keys
};
