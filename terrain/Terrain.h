// CTerrain: the canyon. One static triangle mesh read from a text file in the
// pack, textured per face with a base texture, a precomputed shadow page and a
// tiled detail texture, drawn in batches from one interleaved vertex array
// (uploaded once into a buffer object), and tested against rays through a
// process-wide 50 x 50 grid. For drawing, every batch is cut further by a
// 50 x 50 grid of its own, so that a frame sends only the cells that can lie
// inside the view, nearest first.
#pragma once

#include "anim/Math.h"
#include "resources/Data.h"

#include <memory>
#include <string>
#include <vector>

class CShareGroup;
class ISys;

class CTerrain
{
public:
    // One entry of the shader list (base textures) or of the shadow list.
    struct SShader
    {
        std::string m_Name;        // texture file name in the pack
        unsigned int m_nTexture;   // 0 until the preparation looks it up
        bool m_bHidden;            // shaders only: name begins with "#"; not drawn
    };

    struct SVertex
    {
        math::vector m_Pos;
        float m_fU, m_fV;          // stored as 1 - u and 1 - v of the file's values
    };

    struct SFace
    {
        int m_nIndices[3];         // corners, counter-clockwise seen from the front
        int m_nShader;
        float m_ShadowTC[6];       // s, t of corners 0, 1, 2 in the shadow page
        int m_nTileX, m_nTileY;    // texel where the face's shadow rectangle begins
        int m_nShadow;             // index into the shadow list, -1 for none
    };

    // A run of sorted faces drawn with one base texture and one shadow page.
    struct SBatch
    {
        int m_nFirstFace;          // positions in m_SortedFaces, both inclusive
        int m_nLastFace;
        int m_nShader;
        int m_nShadow;
    };

    // One corner as handed to OpenGL: nine tightly packed floats.
    struct SCustomVertex
    {
        float m_Pos[3];
        float m_BaseTC[2];
        float m_ShadowTC[2];
        float m_DetailTC[2];
    };

    // Detail coordinates are the base ones times this: on the ground (600
    // units a base repeat) the detail repeats every 176 units, at 1024
    // texels about 0.17 units a texel, finer than a pixel of the chase
    // camera's nearest ground at 720p.
    static constexpr double kDetailScale = 3.4;

    CTerrain();
    ~CTerrain();
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    // The group whose objects this terrain's vertex buffer joins (null: a
    // buffer of its own). Set before Load.
    void SetShareGroup(CShareGroup* group) { m_pShareGroup = group; }
    // Reads and parses the pack entry, builds the ray grid and prepares the
    // mesh for drawing. Needs a current OpenGL context for the textures. A
    // mesh another terrain prepared from the same entry of the open pack is
    // taken as it is.
    bool Load(const char* name, ISys* sys);
    // The same from a blob already read (owned, released before returning).
    bool Load(std::unique_ptr<IData> blob, ISys* sys);
    // Releases the vertex buffer (context current); the textures belong to
    // the director's registry.
    void Done();
    // Draws every visible batch; the caller has set matrices, colour and fog.
    void Draw();
    // True when start + t * dir, t >= 0.01, hits the front of a triangle.
    bool TraceRay(const math::vector& start, const math::vector& dir);

    const std::vector<SShader>& Shaders() const { return m_Shaders; }
    const std::vector<SShader>& Shadows() const { return m_Shadows; }
    const std::vector<SFace>& Faces() const { return m_pMesh->m_Faces; }
    const std::vector<SVertex>& Vertices() const { return m_pMesh->m_Vertices; }
    const std::vector<SBatch>& Batches() const { return m_pMesh->m_Batches; }
    const std::vector<SFace*>& SortedFaces() const { return m_pMesh->m_SortedFaces; }
    // Whether the mesh is the one another terrain of this entry holds too.
    bool SharesMesh(const CTerrain& other) const { return m_pMesh == other.m_pMesh; }
    // The interleaved array as drawn: read back from the buffer object when
    // the client copy was released after the upload.
    std::vector<SCustomVertex> ReadDrawVertices() const;
    unsigned int DetailTexture() const { return m_nDetailTexture; }
    bool IsDetail() const { return m_bDetail; }

private:
    // Drawing cells: the faces of each batch are ordered by the cell of
    // their centre, so that each (batch, cell) pair is one run of vertices.
    struct SCellRun
    {
        int m_nFirst;  // first vertex in the draw array
        int m_nCount;  // vertices
        int m_nBatch;
    };
    // What a load makes of the pack entry alone. A prepared mesh is shared
    // by every terrain loaded from the same entry of the same pack while one
    // of them holds it, and never changes once shared: a load makes a new
    // one, and a failed preparation of a shared one takes a private copy.
    struct SMesh
    {
        std::vector<SShader> m_Shaders;  // as parsed, textures 0
        std::vector<SShader> m_Shadows;
        std::vector<SFace> m_Faces;
        std::vector<SVertex> m_Vertices;
        std::vector<SBatch> m_Batches;
        std::vector<SFace*> m_SortedFaces;
        std::vector<SCellRun> m_CellRuns;    // grouped by cell
        std::vector<int> m_CellFirstRun;     // per cell, then one past the end
        std::vector<float> m_CellBounds;     // per cell: min x y z, max x y z
        std::vector<int> m_BatchFirstSlot;   // per batch: its part of the slots below
    };

    static std::vector<std::pair<std::string, std::weak_ptr<SMesh>>>& _MeshCache();
    bool _Parse(const unsigned char* data, unsigned int size);
    bool _CheckMesh() const;
    void _ClearDrawLists();
    void _TraceInit();
    bool _SetupModel();
    void _SortFaces();
    void _FindShadowTC();
    void _SortBatchesByCell();
    void _BuildDrawVertices(SCustomVertex* array) const;
    void _MakeDrawVertices();
    void _SelectCells();
    bool _Load(std::unique_ptr<IData> blob, ISys* sys, const char* name);
    bool _LoadShared(const char* name, std::shared_ptr<SMesh> mesh, ISys* sys);
    void _PublishMesh(const std::string& key);
    bool _SetupView();
    void _SizeScratch();
    void _ReleaseBuffer();

    unsigned int m_nDetailTexture;
    bool m_bDetail;
    // This terrain's own: the textures looked up through ISys.
    std::vector<SShader> m_Shaders;
    std::vector<SShader> m_Shadows;
    std::shared_ptr<SMesh> m_pMesh;
    bool m_bMeshShared = false;               // m_pMesh came from, or went into, the cache
    std::vector<SCustomVertex> m_DrawVertices;  // empty while m_nVertexBuffer holds the array
    ISys* m_pSys;
    CShareGroup* m_pShareGroup = nullptr;
    std::string m_Name;                        // the entry loaded, the vertex buffer's name in the group

    unsigned int m_nVertexBuffer = 0;          // 0: draw from m_DrawVertices
    bool m_bMultiDraw = false;                 // glMultiDrawArrays is there (OpenGL 1.4)
    size_t m_nDrawVertexCount = 0;
    // Per-frame scratch, sized at load so that drawing allocates nothing.
    std::vector<int> m_VisibleCells;
    std::vector<float> m_CellDepth;
    std::vector<int> m_BatchSlotsUsed;
    std::vector<int> m_SlotFirst;              // glMultiDrawArrays first / count
    std::vector<int> m_SlotCount;
};

// The drawing order of faces as a qsort comparison over m_SortedFaces: by
// shader index, then shadow index.
int _FaceSortCallback(const void* pa, const void* pb);

// Moller-Trumbore, single precision: a hit from the front side of A, B, C
// (normal (B - A) x (C - A)) at t >= 0.01.
bool RayTriTest(const math::vector& orig, const math::vector& dir, math::vector& A, math::vector& B,
                math::vector& C);
