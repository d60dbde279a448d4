// CModel: a textured triangle mesh skinned to its own skeleton, one bone per
// vertex. The model file carries the mesh sections "shaders", "vertices" and
// "faces" and, in the same text, the "bones" and "animation" blocks read by
// the model's CSequence. Drawing skins every vertex on the CPU in the pose the
// sequence holds, lights it with a fixed directional light and sends one batch
// per texture.
#pragma once

#include "anim/Math.h"
#include "anim/Sequence.h"

#include <cstdint>
#include <string>
#include <vector>

class ISys;

class CModel
{
public:
    struct SShader
    {
        std::string m_Name;     // texture file name in the pack, as written
        unsigned m_nTexture;    // from ISys::GetTexture; 0 until the set-up
    };
    struct SVertex
    {
        math::vector m_Pos;     // after the set-up: in the bind-pose space of its bone
        math::vector m_Normal;  // unit length when read; transformed like the position
        float m_fU;
        float m_fV;             // 1 - the file's v
        int m_nBone;            // negative: placed by the world matrix alone
    };
    struct SFace
    {
        int m_nIndices[3];      // corners, counter-clockwise seen from the front
        int m_nShader;          // negative: whatever texture is bound
    };
    struct SBatch
    {
        int m_nFirstFace;       // positions in m_SortedFaces, both inclusive
        int m_nLastFace;
        int m_nShader;
    };

    CModel();
    ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Reads the named file from the pack: its sequence, then its mesh (read
    // once per process and pack, each later model of the file set up from
    // that parse). False
    // when either fails, a section is missing or malformed, an index points
    // outside its list, or a texture cannot be loaded.
    bool Load(const char* name, ISys* sys);
    CSequence* GetSequence() { return &m_Sequence; }
    // Called by the model manager before deleting the model; nothing to release.
    void Done() {}
    // Draws the model in the sequence's current pose, placed by world. The
    // caller has set the camera and left texture unit 0 active in modulate mode.
    void Draw(math::matrix& world);

    const std::vector<SShader>& Shaders() const { return m_Shaders; }
    const std::vector<SFace>& Faces() const { return m_Faces; }
    const std::vector<SVertex>& Vertices() const { return m_Vertices; }
    const std::vector<SBatch>& Batches() const { return m_Batches; }
    const std::vector<SFace*>& SortedFaces() const { return m_SortedFaces; }

private:
    bool _Parse(const unsigned char* data, uint32_t size);
    bool _SetupModel();
    void _KeepParse(const std::string& key);
    static int _ModelFaceSortCallback(const void* a, const void* b);

    std::vector<SShader> m_Shaders;
    std::vector<SFace> m_Faces;
    std::vector<SVertex> m_Vertices;
    std::vector<SBatch> m_Batches;
    std::vector<SFace*> m_SortedFaces;
    CSequence m_Sequence;
    std::vector<math::matrix> m_SkinMatrices;
    ISys* m_pSys;

    // Draw arrays, sized by the set-up so that drawing allocates nothing:
    // per vertex its skinned position and grey intensity (rewritten every
    // draw) and its texture coordinates; per sorted face its three corners.
    std::vector<float> m_DrawPos;
    std::vector<float> m_DrawColor;
    std::vector<float> m_DrawTexCoord;
    std::vector<uint32_t> m_DrawIndices;
};
