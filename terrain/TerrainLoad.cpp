// CTerrain's lifecycle and the parse of the terrain text format: sections
// "shaders", "shadows", "vertices", "faces" and "shadowfaces" in any order,
// each opened by "{" and closed by "}" where the next entry would begin.
#define GL_GLEXT_PROTOTYPES
#include "terrain/Terrain.h"

#include "core/ISys.h"
#include "resources/PackReader.h"
#include "resources/TextSections.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <memory>

namespace
{

using namespace textsections;

bool ReadShaders(TTokenizer& tok, std::vector<CTerrain::SShader>& list)
{
    if (!OpenSection(tok))
        return false;
    for (;;)
    {
        bool closed;
        if (!NextEntry(tok, closed))
            return false;
        if (closed)
            return true;
        // The first token is an identifier that is not used; the name follows.
        if (!tok.GetToken())
            return false;
        list.push_back(CTerrain::SShader{tok.Token(), 0u, false});
    }
}

bool ReadVertices(TTokenizer& tok, std::vector<CTerrain::SVertex>& list)
{
    if (!OpenSection(tok))
        return false;
    for (;;)
    {
        bool closed;
        if (!NextEntry(tok, closed))
            return false;
        if (closed)
            return true;
        CTerrain::SVertex v;
        v.m_Pos.x = TokenFloat(tok);
        float normal[3], u, v0;
        int unused;
        if (!NextFloat(tok, v.m_Pos.y) || !NextFloat(tok, v.m_Pos.z) || !NextFloat(tok, normal[0]) ||
            !NextFloat(tok, normal[1]) || !NextFloat(tok, normal[2]) || !NextFloat(tok, u) ||
            !NextFloat(tok, v0) || !NextInt(tok, unused))
            return false;
        v.m_fU = 1.0f - u;
        v.m_fV = 1.0f - v0;
        list.push_back(v);
    }
}

bool ReadFaces(TTokenizer& tok, std::vector<CTerrain::SFace>& list)
{
    if (!OpenSection(tok))
        return false;
    for (;;)
    {
        bool closed;
        if (!NextEntry(tok, closed))
            return false;
        if (closed)
            return true;
        CTerrain::SFace f = {};
        f.m_nIndices[0] = ReadInt(tok.Token());
        if (!NextInt(tok, f.m_nIndices[1]) || !NextInt(tok, f.m_nIndices[2]) || !NextInt(tok, f.m_nShader))
            return false;
        f.m_nShadow = -1;
        list.push_back(f);
    }
}

// Entry n sets the shadow tile and page of face n; entries past the last
// face read so far are dropped.
bool ReadShadowFaces(TTokenizer& tok, std::vector<CTerrain::SFace>& faces)
{
    if (!OpenSection(tok))
        return false;
    for (size_t n = 0;; ++n)
    {
        bool closed;
        if (!NextEntry(tok, closed))
            return false;
        if (closed)
            return true;
        int tileX = ReadInt(tok.Token()), tileY, shadow;
        if (!NextInt(tok, tileY) || !NextInt(tok, shadow))
            return false;
        if (n < faces.size())
        {
            faces[n].m_nTileX = tileX;
            faces[n].m_nTileY = tileY;
            faces[n].m_nShadow = shadow;
        }
    }
}

}  // namespace

CTerrain::CTerrain() : m_nDetailTexture(0), m_bDetail(true), m_pSys(nullptr) {}

CTerrain::~CTerrain() {}

// The textures belong to the director's registry; the vertex buffer is the
// terrain's own and goes while the context is current.
void CTerrain::Done()
{
    if (m_nVertexBuffer)
        glDeleteBuffers(1, &m_nVertexBuffer);
    m_nVertexBuffer = 0;
}

bool CTerrain::Load(const char* name, ISys* sys)
{
    return Load(sys ? CPackReader::LoadData(name) : nullptr, sys);
}

bool CTerrain::Load(std::unique_ptr<IData> blob, ISys* sys)
{
    m_pSys = sys;
    if (!sys)
        return false;
    m_Shaders.clear();
    m_Vertices.clear();
    m_Faces.clear();
    m_Shadows.clear();
    _ClearDrawLists();

    if (!blob)
        return false;
    if (!_Parse(blob->GetData(), static_cast<unsigned int>(blob->GetSize())))
        return false;
    blob.reset();

    if (!_CheckMesh())
        return false;
    _TraceInit();
    if (_SetupModel())
        return true;
    _ClearDrawLists();
    return false;
}

// The lists made from the faces go with every load and with a failed
// preparation: the sorted faces point into m_Faces, which a load empties and
// refills, and a half-prepared terrain must not be drawn.
void CTerrain::_ClearDrawLists()
{
    m_Batches.clear();
    m_SortedFaces.clear();
    m_DrawVertices.clear();
    m_nDrawVertexCount = 0;
    m_CellRuns.clear();
    m_CellFirstRun.clear();
    m_CellBounds.clear();
    m_BatchFirstSlot.clear();
    m_BatchSlotsUsed.clear();
}

bool CTerrain::_Parse(const unsigned char* data, unsigned int size)
{
    TTokenizer tok(data, size);
    bool shadersSeen = false, verticesSeen = false, facesSeen = false;

    // A false GetToken at the top level is the end of the file; inside a
    // section it fails the load.
    while (tok.GetToken())
    {
        if (IsKeyword(tok, "shaders"))
        {
            if (!ReadShaders(tok, m_Shaders))
                return false;
            shadersSeen = true;
        }
        else if (IsKeyword(tok, "shadows"))
        {
            if (!ReadShaders(tok, m_Shadows))
                return false;
        }
        else if (IsKeyword(tok, "faces"))
        {
            if (!ReadFaces(tok, m_Faces))
                return false;
            facesSeen = true;
        }
        else if (IsKeyword(tok, "shadowfaces"))
        {
            if (!ReadShadowFaces(tok, m_Faces))
                return false;
        }
        else if (IsKeyword(tok, "vertices"))
        {
            if (!ReadVertices(tok, m_Vertices))
                return false;
            verticesSeen = true;
        }
        // Any other top-level token is passed over.
    }
    return shadersSeen && verticesSeen && facesSeen;
}

// The file format does not guarantee these; drawing and ray tests index the
// lists with them and the grid divides by the mesh's x and y extent, so a
// mesh that breaks them is refused here. Positions must be finite numbers:
// the grids turn them into cell numbers, and a NaN, unequal to everything,
// would pass for a spread.
bool CTerrain::_CheckMesh() const
{
    for (const SVertex& v : m_Vertices)
        if (!std::isfinite(v.m_Pos.x) || !std::isfinite(v.m_Pos.y) || !std::isfinite(v.m_Pos.z))
            return false;

    const int nVertices = static_cast<int>(m_Vertices.size());
    const int nShaders = static_cast<int>(m_Shaders.size());
    const int nShadows = static_cast<int>(m_Shadows.size());
    for (const SFace& f : m_Faces)
    {
        for (int c = 0; c < 3; ++c)
            if (f.m_nIndices[c] < 0 || f.m_nIndices[c] >= nVertices)
                return false;
        if (f.m_nShader < 0 || f.m_nShader >= nShaders)
            return false;
        if (f.m_nShadow < -1 || f.m_nShadow >= nShadows)
            return false;
    }

    if (m_Vertices.empty())
        return false;
    const math::vector& first = m_Vertices[0].m_Pos;
    bool spreadX = false, spreadY = false;
    for (const SVertex& v : m_Vertices)
    {
        spreadX = spreadX || v.m_Pos.x != first.x;
        spreadY = spreadY || v.m_Pos.y != first.y;
    }
    return spreadX && spreadY;
}
