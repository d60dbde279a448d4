// The model file: "shaders", "vertices" and "faces" for the mesh, then the
// "bones" and "animation" blocks of its skeleton in the same text.
#include "tools/ptero/PteroModel.h"

#include "tools/common/TextWriter.h"

namespace gen
{
std::string WritePteroText(const SPteroModel& m, const char* texture)
{
    CTextWriter w;
    w.Line("shaders {");
    w.Int(0);
    w.Word(texture);
    w.EndLine();
    w.Line("}");
    w.Line("vertices {");
    for (const SPteroVertex& v : m.vertices)
    {
        w.Reals(v.pos * m.scale, 3);
        w.Reals(v.normal, 3);
        w.Real(v.u, 4);
        w.Real(v.v, 4);
        w.Int(v.bone);
        w.EndLine();
    }
    w.Line("}");
    w.Line("faces {");
    for (const SPteroFace& f : m.faces)
    {
        for (int k = 0; k < 3; ++k)
            w.Int(f.v[k]);
        w.Int(0);
        w.EndLine();
    }
    w.Line("}");
    w.Line("bones {");
    for (size_t i = 0; i < m.bones.size(); ++i)
    {
        w.Int(static_cast<long long>(i));
        w.Word(m.bones[i].name.c_str());
        w.Int(m.bones[i].parent);
        w.EndLine();
    }
    w.Line("}");
    // Rotations stay; scaling every translation of the skeleton scales each
    // pose as a whole.
    std::vector<std::vector<SBoneKey>> frames = m.frames;
    for (std::vector<SBoneKey>& keys : frames)
        for (SBoneKey& k : keys)
            k.pos = k.pos * m.scale;
    WriteAnimationBlock(w, static_cast<int>(frames.size()), static_cast<int>(m.bones.size()),
                        [&](int f, int b) -> const SBoneKey& { return frames[f][b]; }, 4, 5);
    return w.Take();
}
}
