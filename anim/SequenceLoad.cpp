// Parsing of sequence files, the bind-pose set-up and the look-ups.
//
// The parser walks the text once: "bones { id name parent ... }" and
// "animation { frame label { px py pz rx ry rz ... } ... }", in either order;
// every other top-level token is passed over, and nothing after the second
// block is read.
#include "anim/Sequence.h"

#include "resources/TextSections.h"

#include <strings.h>
#include <utility>

namespace
{
using namespace textsections;

// Reads the next token and checks it against a keyword.
bool Expect(TTokenizer& tok, const char* word)
{
    return tok.GetToken() && IsKeyword(tok, word);
}

float ReadFloat(TTokenizer& tok, bool& ok)
{
    if (!tok.GetToken())
    {
        ok = false;
        return 0.0f;
    }
    return TokenFloat(tok);
}
}  // namespace

CSequence::CSequence() : m_bPosable(false) {}

CSequence::~CSequence() {}

bool CSequence::Load(std::unique_ptr<IData> data)
{
    if (!data)
        return false;
    m_bPosable = false;
    m_Bones.clear();
    m_Frames.clear();
    const int32_t size = data->GetSize();
    if (size < 0 || !_Parse(data->GetData(), static_cast<uint32_t>(size)) || !_Validate())
        return false;
    _Setup();
    m_bPosable = true;
    return true;
}

bool CSequence::_Parse(const unsigned char* data, uint32_t size)
{
    TTokenizer tok(data, size);
    bool bBones = false;
    bool bAnimation = false;
    while (tok.GetToken())
    {
        if (IsKeyword(tok, "bones"))
        {
            if (!Expect(tok, "{"))
                return false;
            for (;;)
            {
                if (!tok.GetToken())
                    return false;
                if (IsKeyword(tok, "}"))
                    break;
                // The first token of an entry is an ignored identifier.
                SBone bone;
                if (!tok.GetToken())
                    return false;
                bone.m_Name = tok.Token();
                if (!tok.GetToken())
                    return false;
                const int parent = ReadInt(tok.Token());
                bone.m_nParent = parent < 0 ? -1 : parent;
                bone.m_InvBaseMatrix = math::matrix::identity();
                bone.m_Matrix = math::matrix::identity();
                m_Bones.push_back(std::move(bone));
            }
            bBones = true;
        }
        else if (IsKeyword(tok, "animation"))
        {
            if (!Expect(tok, "{"))
                return false;
            for (;;)
            {
                if (!tok.GetToken())
                    return false;
                if (IsKeyword(tok, "}"))
                    break;
                if (!IsKeyword(tok, "frame"))
                    return false;
                if (!tok.GetToken() || !Expect(tok, "{"))  // label, then "{"
                    return false;
                std::vector<SKey> frame;
                for (;;)
                {
                    if (!tok.GetToken())
                        return false;
                    if (IsKeyword(tok, "}"))
                        break;
                    // This token is the first of six numbers; the other five
                    // are taken whatever they are.
                    bool ok = true;
                    SKey key;
                    key.m_Pos.x = TokenFloat(tok);
                    key.m_Pos.y = ReadFloat(tok, ok);
                    key.m_Pos.z = ReadFloat(tok, ok);
                    key.m_Rot.x = ReadFloat(tok, ok);
                    key.m_Rot.y = ReadFloat(tok, ok);
                    key.m_Rot.z = ReadFloat(tok, ok);
                    if (!ok)
                        return false;
                    frame.push_back(key);
                }
                m_Frames.push_back(std::move(frame));
            }
            bAnimation = true;
        }
        // Any other top-level token is passed over.
        if (bBones && bAnimation)
            return true;
    }
    return false;
}

// Rejects files that evaluation could not read safely: bones without any
// frame, a frame with fewer keys than bones, a parent that does not come
// before its child.
bool CSequence::_Validate() const
{
    if (!m_Bones.empty() && m_Frames.empty())
        return false;
    for (const std::vector<SKey>& frame : m_Frames)
        if (frame.size() < m_Bones.size())
            return false;
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (m_Bones[i].m_nParent >= static_cast<int>(i))
            return false;
    return true;
}

// Frame 0 is the bind pose: each bone's inverse model-space matrix in it.
void CSequence::_Setup()
{
    if (m_Frames.empty())
        return;
    const std::vector<SKey>& keys = m_Frames[0];
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        SBone& bone = m_Bones[i];
        const math::matrix local = math::translation(keys[i].m_Pos) * math::gen_euler_matrix(keys[i].m_Rot);
        bone.m_InvBaseMatrix = bone.m_nParent < 0 ? local : m_Bones[bone.m_nParent].m_InvBaseMatrix * local;
    }
    for (SBone& bone : m_Bones)
        bone.m_InvBaseMatrix = math::invert_matrix(bone.m_InvBaseMatrix);
}

int CSequence::GetBoneIdByName(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_Bones.size(); ++i)
        if (strcasecmp(m_Bones[i].m_Name.c_str(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

// The key of a bone in a frame, or null when either index is out of range
// (a failed load may leave frames shorter than the bone list).
const CSequence::SKey* CSequence::_Key(int bone, int frame) const
{
    if (bone < 0 || bone >= GetBonesCount() || frame < 0 || frame >= GetFramesCount() ||
        bone >= static_cast<int>(m_Frames[frame].size()))
        return nullptr;
    return &m_Frames[frame][bone];
}

math::vector CSequence::GetKeyPos(int bone, int frame) const
{
    const SKey* key = _Key(bone, frame);
    return key ? key->m_Pos : math::vector(0.0f, 0.0f, 0.0f);
}

math::vector CSequence::GetKeyRot(int bone, int frame) const
{
    const SKey* key = _Key(bone, frame);
    return key ? key->m_Rot : math::vector(0.0f, 0.0f, 0.0f);
}

math::matrix CSequence::GetBoneMatrix(int bone) const
{
    if (bone < 0 || bone >= GetBonesCount())
        return math::matrix::identity();
    return m_Bones[bone].m_Matrix;
}

math::matrix CSequence::GetInvBaseBoneMatrix(int bone) const
{
    if (bone < 0 || bone >= GetBonesCount())
        return math::matrix::identity();
    return m_Bones[bone].m_InvBaseMatrix;
}
