// Preparation of a parsed terrain for drawing: shadow-page coordinates,
// faces sorted by (shader, shadow page) and cut into batches, textures
// fetched through ISys, and the interleaved, non-indexed vertex array.
#include "terrain/Terrain.h"

#include "core/ISys.h"
#include "resources/Anisotropy.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// A stable counting sort of faces by a key in 0 .. keys - 1.
template <typename TKey>
void CountingSort(const std::vector<CTerrain::SFace*>& in, size_t keys, TKey key, std::vector<CTerrain::SFace*>& out)
{
    std::vector<int> start(keys + 1, 0);
    for (const CTerrain::SFace* f : in)
        ++start[key(f) + 1];
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    out.assign(in.size(), nullptr);
    for (CTerrain::SFace* f : in)
        out[start[key(f)]++] = f;
}
}  // namespace

int _FaceSortCallback(const void* pa, const void* pb)
{
    const CTerrain::SFace* a = *static_cast<const CTerrain::SFace* const*>(pa);
    const CTerrain::SFace* b = *static_cast<const CTerrain::SFace* const*>(pb);
    if (a->m_nShader != b->m_nShader)
        return a->m_nShader < b->m_nShader ? -1 : 1;
    if (a->m_nShadow != b->m_nShadow)
        return a->m_nShadow < b->m_nShadow ? -1 : 1;
    return 0;
}

// Each face owns a rectangle of its shadow page starting at its tile; the
// face is projected onto the coordinate plane most nearly parallel to it at
// one texel per 150 units, 1.5 texels inside the rectangle. Pages are
// 1024 x 1024 texels.
void CTerrain::_FindShadowTC()
{
    for (SFace& f : m_pMesh->m_Faces)
    {
        const math::vector& a = m_pMesh->m_Vertices[f.m_nIndices[0]].m_Pos;
        const math::vector& b = m_pMesh->m_Vertices[f.m_nIndices[1]].m_Pos;
        const math::vector& c = m_pMesh->m_Vertices[f.m_nIndices[2]].m_Pos;
        const float m[3] = {std::fmin(std::fmin(a.x, b.x), c.x), std::fmin(std::fmin(a.y, b.y), c.y),
                            std::fmin(std::fmin(a.z, b.z), c.z)};

        const math::vector n = math::cross(b - a, c - a);
        const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
        int p, q;  // axes of the projection plane: 0 = x, 1 = y, 2 = z
        if (nx > ny && nx > nz)
            p = 1, q = 2;
        else if (ny > nx && ny > nz)
            p = 0, q = 2;
        else
            p = 0, q = 1;

        const math::vector* corners[3] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k)
        {
            const float pos[3] = {corners[k]->x, corners[k]->y, corners[k]->z};
            const float dp = (pos[p] - m[p]) / 150.0f;
            const float dq = (pos[q] - m[q]) / 150.0f;
            f.m_ShadowTC[k * 2 + 0] = static_cast<float>((f.m_nTileX + 1.5 + dp) * (1.0 / 1024.0));
            f.m_ShadowTC[k * 2 + 1] = static_cast<float>((f.m_nTileY + 1.5 + dq) * (1.0 / 1024.0));
        }
    }
}

// The order of _FaceSortCallback (shader, then shadow page, -1 first) by
// two stable counting sorts, by shadow page and then by shader: both keys are
// small indices, checked when the mesh was read, so this takes two passes
// instead of n log n comparisons, and tables the size of the two lists, not
// of their product (which a small file can make gigabytes).
void CTerrain::_SortFaces()
{
    std::vector<SFace*> inFileOrder(m_pMesh->m_Faces.size());
    for (size_t i = 0; i < m_pMesh->m_Faces.size(); ++i)
        inFileOrder[i] = &m_pMesh->m_Faces[i];
    std::vector<SFace*> byShadow;
    CountingSort(inFileOrder, m_Shadows.size() + 1, [](const SFace* f) { return f->m_nShadow + 1; }, byShadow);
    CountingSort(byShadow, m_Shaders.size(), [](const SFace* f) { return f->m_nShader; }, m_pMesh->m_SortedFaces);
}

bool CTerrain::_SetupModel()
{
    if (m_pMesh->m_Faces.empty())
        return false;
    _FindShadowTC();

    _SortFaces();

    // One batch per run of equal (shader, shadow page).
    m_pMesh->m_Batches.clear();
    const int n = static_cast<int>(m_pMesh->m_SortedFaces.size());
    int runStart = 0;
    for (int j = 1; j <= n; ++j)
    {
        const SFace* prev = m_pMesh->m_SortedFaces[j - 1];
        if (j == n || m_pMesh->m_SortedFaces[j]->m_nShader != prev->m_nShader ||
            m_pMesh->m_SortedFaces[j]->m_nShadow != prev->m_nShadow)
        {
            m_pMesh->m_Batches.push_back(SBatch{runStart, j - 1, prev->m_nShader, prev->m_nShadow});
            runStart = j;
        }
    }

    _SortBatchesByCell();
    return _SetupView();
}

// This terrain's own part of the preparation: its textures through ISys,
// the per-frame scratch and the vertex array. The ground is seen at grazing
// angles: its textures filter anisotropically where the driver does that
// well.
bool CTerrain::_SetupView()
{
    const float anisotropy = AnisotropyWanted(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (SShader& s : m_Shaders)
    {
        if (!s.m_Name.empty() && s.m_Name[0] == '#')
        {
            s.m_bHidden = true;
            continue;
        }
        s.m_nTexture = m_pSys->GetTexture(s.m_Name.c_str(), true);
        if (s.m_nTexture == 0)
            return false;
        s.m_bHidden = false;
        glBindTexture(GL_TEXTURE_2D, s.m_nTexture);
        SetAnisotropy(anisotropy);
    }
    // Shadow pages without mipmaps, so with plain linear filtering.
    for (SShader& s : m_Shadows)
    {
        s.m_nTexture = m_pSys->GetTexture(s.m_Name.c_str(), false);
        if (s.m_nTexture == 0)
            return false;
    }

    // The detail map needs a third texture unit; without it, it is not even
    // requested. A missing detail texture draws with texture 0.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    m_bDetail = units > 2;
    if (m_bDetail)
    {
        m_nDetailTexture = m_pSys->GetTexture("textures/details.jpg", true);
        if (m_nDetailTexture)
        {
            glBindTexture(GL_TEXTURE_2D, m_nDetailTexture);
            SetAnisotropy(anisotropy);
        }
    }

    _SizeScratch();
    _MakeDrawVertices();
    return true;
}

// Three corners per face in sorted order; shared vertices are repeated,
// since their shadow coordinates differ from face to face.
void CTerrain::_BuildDrawVertices(SCustomVertex* array) const
{
    const int n = static_cast<int>(m_pMesh->m_SortedFaces.size());
    for (int k = 0; k < n; ++k)
    {
        const SFace& f = *m_pMesh->m_SortedFaces[k];
        for (int c = 0; c < 3; ++c)
        {
            const SVertex& v = m_pMesh->m_Vertices[f.m_nIndices[c]];
            SCustomVertex& out = array[k * 3 + c];
            out.m_Pos[0] = v.m_Pos.x;
            out.m_Pos[1] = v.m_Pos.y;
            out.m_Pos[2] = v.m_Pos.z;
            out.m_BaseTC[0] = v.m_fU;
            out.m_BaseTC[1] = v.m_fV;
            out.m_ShadowTC[0] = f.m_ShadowTC[c * 2 + 0];
            out.m_ShadowTC[1] = f.m_ShadowTC[c * 2 + 1];
            out.m_DetailTC[0] = static_cast<float>(v.m_fU * kDetailScale);
            out.m_DetailTC[1] = static_cast<float>(v.m_fV * kDetailScale);
        }
    }
}
