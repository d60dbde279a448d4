// CModel::Load over any text, read from a pack whose one entry is the input,
// loaded twice into the same model (a reload of what loaded or failed).
// Whatever the outcome, every sorted face points into the face list and the
// batches stay inside it; after a success the model's sequence is posed.
#include "FuzzPack.h"
#include "FuzzSupport.h"
#include "FuzzSys.h"
#include "anim/Model.h"
#include "resources/PackReader.h"

namespace
{
const char kName[] = "models/ptero.smd";

void CheckLists(const CModel& model)
{
    const auto& faces = model.Faces();
    for (const CModel::SFace* f : model.SortedFaces())
        FUZZ_CHECK(f >= faces.data() && f < faces.data() + faces.size());
    for (const CModel::SBatch& b : model.Batches())
        FUZZ_CHECK(b.m_nFirstFace >= 0 && b.m_nFirstFace <= b.m_nLastFace &&
                   b.m_nLastFace < static_cast<int>(model.SortedFaces().size()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzOpenEntry(kName, data, size))
        return 0;
    CFuzzSys sys;
    CModel model;
    for (int round = 0; round < 2; ++round)
    {
        const bool ok = model.Load(kName, &sys);
        CheckLists(model);
        if (!ok)
            continue;
        CSequence* seq = model.GetSequence();
        seq->CalcBoneMatrices(0.25f, 10.0f);
        if (seq->GetFramesCount() > 0)
            seq->CalcBoneMatrices(STrackInfo{0, seq->GetFramesCount() - 1, 15.0f, true}, 0.4f);
    }
    CPackReader::Done();
    return 0;
}
