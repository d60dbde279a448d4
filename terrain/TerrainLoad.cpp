// CTerrain's lifecycle and the parse of the terrain text format: sections
// "shaders", "shadows", "vertices", "faces" and "shadowfaces" in any order,
// each opened by "{" and closed by "}" where the next entry would begin.
#define GL_GLEXT_PROTOTYPES
#include "terrain/Terrain.h"

#include "core/ISys.h"
#include "resources/PackReader.h"
#include "resources/ShareGroup.h"
#include "resources/TextSections.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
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

CTerrain::CTerrain() : m_nDetailTexture(0), m_bDetail(true), m_pMesh(std::make_shared<SMesh>()), m_pSys(nullptr) {}

CTerrain::~CTerrain() {}

// The textures belong to the director's registry; the vertex buffer goes
// while the context is current (back to its share group, where it has one).
void CTerrain::Done()
{
    _ReleaseBuffer();
}

void CTerrain::_ReleaseBuffer()
{
    if (m_nVertexBuffer)
    {
        if (m_pShareGroup && !m_Name.empty())
            m_pShareGroup->Release(CShareGroup::kBuffer, m_Name.c_str(), m_nVertexBuffer);
        else
            glDeleteBuffers(1, &m_nVertexBuffer);
    }
    m_nVertexBuffer = 0;
}

std::vector<std::pair<std::string, std::weak_ptr<CTerrain::SMesh>>>& CTerrain::_MeshCache()
{
    static std::vector<std::pair<std::string, std::weak_ptr<SMesh>>> s_Meshes;
    return s_Meshes;
}

bool CTerrain::Load(const char* name, ISys* sys)
{
    if (sys && name)
    {
        const std::string key = CPackReader::EntryKey(name);
        for (const auto& entry : _MeshCache())
            if (entry.first == key)
                if (std::shared_ptr<SMesh> mesh = entry.second.lock())
                    return _LoadShared(name, std::move(mesh), sys);
    }
    return _Load(sys ? CPackReader::LoadData(name) : nullptr, sys, name);
}

bool CTerrain::Load(std::unique_ptr<IData> blob, ISys* sys)
{
    return _Load(std::move(blob), sys, nullptr);
}

bool CTerrain::_Load(std::unique_ptr<IData> blob, ISys* sys, const char* name)
{
    m_pSys = sys;
    if (!sys)
        return false;
    _ReleaseBuffer();
    m_Name = name ? name : "";
    m_Shaders.clear();
    m_Shadows.clear();
    m_pMesh = std::make_shared<SMesh>();
    m_bMeshShared = false;
    _ClearDrawLists();

    if (!blob)
        return false;
    if (!_Parse(blob->GetData(), static_cast<unsigned int>(blob->GetSize())))
        return false;
    blob.reset();

    if (!_CheckMesh())
        return false;
    _TraceInit();
    if (!_SetupModel())
    {
        _ClearDrawLists();
        return false;
    }
    if (name)
        _PublishMesh(CPackReader::EntryKey(name));
    return true;
}

// A prepared mesh of the same entry: only this terrain's own part is made.
bool CTerrain::_LoadShared(const char* name, std::shared_ptr<SMesh> mesh, ISys* sys)
{
    m_pSys = sys;
    _ReleaseBuffer();
    m_Name = name;
    m_pMesh = std::move(mesh);
    m_bMeshShared = true;
    m_Shaders = m_pMesh->m_Shaders;
    m_Shadows = m_pMesh->m_Shadows;
    _TraceInit();
    if (_SetupView())
        return true;
    _ClearDrawLists();
    return false;
}

void CTerrain::_PublishMesh(const std::string& key)
{
    m_pMesh->m_Shaders = m_Shaders;
    m_pMesh->m_Shadows = m_Shadows;
    for (std::vector<SShader>* list : {&m_pMesh->m_Shaders, &m_pMesh->m_Shadows})
        for (SShader& s : *list)
            s.m_nTexture = 0;
    m_bMeshShared = true;
    auto& cache = _MeshCache();
    cache.erase(std::remove_if(cache.begin(), cache.end(),
                               [&key](const auto& entry) { return entry.first == key || entry.second.expired(); }),
                cache.end());
    cache.emplace_back(key, m_pMesh);
}

// The lists made from the faces go with every load and with a failed
// preparation: the sorted faces point into the mesh's faces, which a load
// replaces, and a half-prepared terrain must not be drawn. A shared mesh is
// not touched: this terrain keeps a private copy of what was parsed.
void CTerrain::_ClearDrawLists()
{
    if (m_bMeshShared)
    {
        std::shared_ptr<SMesh> own = std::make_shared<SMesh>();
        own->m_Faces = m_pMesh->m_Faces;
        own->m_Vertices = m_pMesh->m_Vertices;
        m_pMesh = std::move(own);
        m_bMeshShared = false;
    }
    m_pMesh->m_Batches.clear();
    m_pMesh->m_SortedFaces.clear();
    m_DrawVertices.clear();
    m_nDrawVertexCount = 0;
    m_pMesh->m_CellRuns.clear();
    m_pMesh->m_CellFirstRun.clear();
    m_pMesh->m_CellBounds.clear();
    m_pMesh->m_BatchFirstSlot.clear();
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
            if (!ReadFaces(tok, m_pMesh->m_Faces))
                return false;
            facesSeen = true;
        }
        else if (IsKeyword(tok, "shadowfaces"))
        {
            if (!ReadShadowFaces(tok, m_pMesh->m_Faces))
                return false;
        }
        else if (IsKeyword(tok, "vertices"))
        {
            if (!ReadVertices(tok, m_pMesh->m_Vertices))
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
    for (const SVertex& v : m_pMesh->m_Vertices)
        if (!std::isfinite(v.m_Pos.x) || !std::isfinite(v.m_Pos.y) || !std::isfinite(v.m_Pos.z))
            return false;

    const int nVertices = static_cast<int>(m_pMesh->m_Vertices.size());
    const int nShaders = static_cast<int>(m_Shaders.size());
    const int nShadows = static_cast<int>(m_Shadows.size());
    for (const SFace& f : m_pMesh->m_Faces)
    {
        for (int c = 0; c < 3; ++c)
            if (f.m_nIndices[c] < 0 || f.m_nIndices[c] >= nVertices)
                return false;
        if (f.m_nShader < 0 || f.m_nShader >= nShaders)
            return false;
        if (f.m_nShadow < -1 || f.m_nShadow >= nShadows)
            return false;
    }

    if (m_pMesh->m_Vertices.empty())
        return false;
    const math::vector& first = m_pMesh->m_Vertices[0].m_Pos;
    bool spreadX = false, spreadY = false;
    for (const SVertex& v : m_pMesh->m_Vertices)
    {
        spreadX = spreadX || v.m_Pos.x != first.x;
        spreadY = spreadY || v.m_Pos.y != first.y;
    }
    return spreadX && spreadY;
}
