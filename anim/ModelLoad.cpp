// Loading a skinned model: its sequence from the "bones" and "animation"
// blocks, then the mesh sections "shaders { id texture }", "vertices { x y z
// nx ny nz u v bone }" and "faces { v0 v1 v2 shader }", in any order and any
// letter case; every other token is passed over. Then the set-up: vertices
// into their bone's bind-pose space, faces sorted and batched by shader, the
// textures, and the draw arrays.
#include "anim/Model.h"

#include "core/ISys.h"
#include "resources/PackReader.h"
#include "resources/TextSections.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
using namespace textsections;

bool ReadShaders(TTokenizer& tok, std::vector<CModel::SShader>& list)
{
    if (!OpenSection(tok))
        return false;
    for (bool closed; NextEntry(tok, closed);)
    {
        if (closed)
            return true;
        // The first token is an identifier that is not used; the name follows.
        if (!tok.GetToken())
            return false;
        list.push_back(CModel::SShader{tok.Token(), 0u});
    }
    return false;
}

bool ReadVertices(TTokenizer& tok, std::vector<CModel::SVertex>& list)
{
    if (!OpenSection(tok))
        return false;
    for (bool closed; NextEntry(tok, closed);)
    {
        if (closed)
            return true;
        CModel::SVertex v;
        v.m_Pos.x = TokenFloat(tok);
        float v0 = 0.0f;
        if (!NextFloat(tok, v.m_Pos.y) || !NextFloat(tok, v.m_Pos.z) || !NextFloat(tok, v.m_Normal.x) ||
            !NextFloat(tok, v.m_Normal.y) || !NextFloat(tok, v.m_Normal.z) || !NextFloat(tok, v.m_fU) ||
            !NextFloat(tok, v0) || !NextInt(tok, v.m_nBone))
            return false;
        v.m_Normal.normalize();
        v.m_fV = 1.0f - v0;
        list.push_back(v);
    }
    return false;
}

bool ReadFaces(TTokenizer& tok, std::vector<CModel::SFace>& list)
{
    if (!OpenSection(tok))
        return false;
    for (bool closed; NextEntry(tok, closed);)
    {
        if (closed)
            return true;
        CModel::SFace f;
        f.m_nIndices[0] = ReadInt(tok.Token());
        if (!NextInt(tok, f.m_nIndices[1]) || !NextInt(tok, f.m_nIndices[2]) || !NextInt(tok, f.m_nShader))
            return false;
        list.push_back(f);
    }
    return false;
}
}  // namespace

namespace
{
// What a model file parses into, before the set-up.
struct SParsedModel
{
    std::string m_Key;  // CPackReader::EntryKey
    CSequence m_Sequence;
    std::vector<CModel::SShader> m_Shaders;
    std::vector<CModel::SFace> m_Faces;
    std::vector<CModel::SVertex> m_Vertices;
};

std::vector<SParsedModel>& ParsedModels()
{
    static std::vector<SParsedModel> s_Parsed;
    return s_Parsed;
}
}  // namespace

CModel::CModel() : m_pSys(nullptr) {}

CModel::~CModel() {}

bool CModel::Load(const char* name, ISys* sys)
{
    m_pSys = sys;
    if (!sys || !name)
        return false;
    // Everything the set-up derives goes too, so that a failed reload leaves
    // no pointers into the refilled face list.
    m_Shaders.clear();
    m_Faces.clear();
    m_Vertices.clear();
    m_Batches.clear();
    m_SortedFaces.clear();

    // A file of the open pack already read gives its parse again, and only
    // the set-up (the director's textures among it) is done anew.
    const std::string key = CPackReader::EntryKey(name);
    for (const SParsedModel& parsed : ParsedModels())
        if (parsed.m_Key == key)
        {
            m_Sequence = parsed.m_Sequence;
            m_Shaders = parsed.m_Shaders;
            m_Faces = parsed.m_Faces;
            m_Vertices = parsed.m_Vertices;
            return _SetupModel();
        }

    if (!m_Sequence.Load(name))
        return false;
    std::unique_ptr<IData> data = CPackReader::LoadData(name);
    if (!data || data->GetSize() < 0)
        return false;
    if (!_Parse(data->GetData(), static_cast<uint32_t>(data->GetSize())))
        return false;
    data.reset();
    _KeepParse(key);
    return _SetupModel();
}

// Kept for the life of the process, one entry per model file of the open
// pack (those of a pack no longer open are dropped).
void CModel::_KeepParse(const std::string& key)
{
    const std::string pack = CPackReader::Identity() + '\n';
    std::vector<SParsedModel>& kept = ParsedModels();
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const SParsedModel& p) {
                                  return p.m_Key == key || p.m_Key.compare(0, pack.size(), pack) != 0;
                              }),
               kept.end());
    kept.push_back(SParsedModel{key, m_Sequence, m_Shaders, m_Faces, m_Vertices});
}

bool CModel::_Parse(const unsigned char* data, uint32_t size)
{
    TTokenizer tok(data, size);
    bool bShaders = false, bVertices = false, bFaces = false;
    while (tok.GetToken())
    {
        if (IsKeyword(tok, "shaders"))
        {
            if (!ReadShaders(tok, m_Shaders))
                return false;
            bShaders = true;
        }
        else if (IsKeyword(tok, "vertices"))
        {
            if (!ReadVertices(tok, m_Vertices))
                return false;
            bVertices = true;
        }
        else if (IsKeyword(tok, "faces"))
        {
            if (!ReadFaces(tok, m_Faces))
                return false;
            bFaces = true;
        }
    }
    if (!bShaders || !bVertices || !bFaces)
        return false;

    // Drawing indexes the lists with these numbers: a face corner outside the
    // vertex list, a shader past the last one or a bone past the skeleton
    // fails the load. Negative shader and bone indices have a meaning.
    const int nVertices = static_cast<int>(m_Vertices.size());
    const int nShaders = static_cast<int>(m_Shaders.size());
    const int nBones = m_Sequence.GetBonesCount();
    for (const SFace& f : m_Faces)
    {
        for (int index : f.m_nIndices)
            if (index < 0 || index >= nVertices)
                return false;
        if (f.m_nShader >= nShaders)
            return false;
    }
    for (const SVertex& v : m_Vertices)
        if (v.m_nBone >= nBones)
            return false;
    return true;
}

int CModel::_ModelFaceSortCallback(const void* a, const void* b)
{
    const int sa = (*static_cast<SFace* const*>(a))->m_nShader;
    const int sb = (*static_cast<SFace* const*>(b))->m_nShader;
    return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

bool CModel::_SetupModel()
{
    if (m_Faces.empty())
        return false;
    m_SkinMatrices.assign(static_cast<size_t>(m_Sequence.GetBonesCount()), math::matrix::identity());

    // A bound vertex is kept relative to its bone's bind pose, so that a draw
    // needs only the bone's current matrix.
    for (SVertex& v : m_Vertices)
    {
        if (v.m_nBone < 0)
            continue;
        const math::matrix inv = m_Sequence.GetInvBaseBoneMatrix(v.m_nBone);
        v.m_Pos = math::transform_point(inv, v.m_Pos);
        v.m_Normal.normalize();
        v.m_Normal = math::transform_direction(inv, v.m_Normal);
    }

    m_SortedFaces.clear();
    for (SFace& f : m_Faces)
        m_SortedFaces.push_back(&f);
    qsort(m_SortedFaces.data(), m_SortedFaces.size(), sizeof(SFace*), &CModel::_ModelFaceSortCallback);

    m_Batches.clear();
    const int nSorted = static_cast<int>(m_SortedFaces.size());
    for (int i = 0; i < nSorted; ++i)
    {
        const int shader = m_SortedFaces[i]->m_nShader;
        if (m_Batches.empty() || m_Batches.back().m_nShader != shader)
            m_Batches.push_back(SBatch{i, i, shader});
        else
            m_Batches.back().m_nLastFace = i;
    }

    const size_t nVertices = m_Vertices.size();
    m_DrawPos.assign(nVertices * 3, 0.0f);
    m_DrawColor.assign(nVertices * 3, 0.0f);
    m_DrawTexCoord.resize(nVertices * 2);
    for (size_t i = 0; i < nVertices; ++i)
    {
        m_DrawTexCoord[2 * i] = m_Vertices[i].m_fU;
        m_DrawTexCoord[2 * i + 1] = m_Vertices[i].m_fV;
    }
    m_DrawIndices.clear();
    m_DrawIndices.reserve(m_SortedFaces.size() * 3);
    for (const SFace* f : m_SortedFaces)
        for (int index : f->m_nIndices)
            m_DrawIndices.push_back(static_cast<uint32_t>(index));

    for (SShader& shader : m_Shaders)
    {
        shader.m_nTexture = m_pSys->GetTexture(shader.m_Name.c_str(), true);
        if (shader.m_nTexture == 0)
            return false;
    }
    return true;
}
