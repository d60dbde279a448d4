// CSequence::Load over any text, then every evaluation on what loaded:
// spline and track poses, a snapshot and a blend, and the look-ups with
// indices out of range.
#include "FuzzSupport.h"
#include "anim/Sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSequence seq;
    if (!seq.Load(FuzzBlob(data, size)))
        return 0;
    const int frames = seq.GetFramesCount();
    const int bones = seq.GetBonesCount();
    FUZZ_CHECK(frames >= 0 && bones >= 0);

    seq.CalcBoneMatrices(0.37f, 2.0f);
    CSeqSnapshot snapshot;
    seq.GetSnapshot(&snapshot);
    FUZZ_CHECK(snapshot.m_States.size() == static_cast<size_t>(bones));
    seq.CalcBoneMatrices(12345.5f, 0.0f);
    if (frames > 0)
    {
        seq.CalcBoneMatrices(STrackInfo{0, frames - 1, 10.0f, true}, 0.55f);
        seq.CalcBoneMatrices(STrackInfo{frames - 1, 0, 30.0f, false}, 3.0f);
    }
    seq.BlendBoneMatrices(&snapshot, 0.5f);
    for (int bone = -1; bone <= bones; ++bone)
    {
        seq.GetBoneMatrix(bone);
        seq.GetInvBaseBoneMatrix(bone);
        seq.GetKeyPos(bone, frames - 1);
        seq.GetKeyRot(bone, frames);
    }
    seq.GetBoneIdByName("Ptero");
    return 0;
}
