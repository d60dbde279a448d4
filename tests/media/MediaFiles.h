// Read-back helpers for the media tests: the shipped pack, the terrain and
// sequence files parsed as the loaders parse them (through the tokenizer),
// and a height query over the terrain mesh.
#pragma once

#include "anim/Math.h"

#include <memory>
#include <string>
#include <vector>

class IData;

namespace mediatest
{
// Paths of the pack the build made (bin/media.dat) and of the tool.
std::string ShippedPack();
std::string Tool();

// Opens the shipped pack once for the process; true when it is open.
bool OpenShippedPack();
std::string Entry(const char* name);  // empty when missing

// The mesh sections shared by the terrain and the model files.
struct STerrainFile
{
    std::vector<std::string> shaders, shadows;
    std::vector<math::vector> positions, normals;
    std::vector<float> us, vs;  // as written
    std::vector<int> vertexBones;  // the last number of a vertex entry
    struct SFace
    {
        int v[3];
        int shader;
        int tileX = 0, tileY = 0, shadow = -1;
    };
    std::vector<SFace> faces;
    int shadowFaceEntries = 0;
    bool sawShaders = false, sawShadows = false, sawVertices = false, sawFaces = false, sawShadowFaces = false;
};
// False when a section is malformed (the loader would fail there). Other
// blocks (a model's "bones" and "animation") are passed over.
bool ParseTerrain(const std::string& text, STerrainFile* out);

struct SSequenceFile
{
    std::vector<std::string> bones;
    std::vector<int> parents;
    std::vector<std::vector<math::vector>> pos, rot;  // [frame][bone]
};
bool ParseSequence(const std::string& text, SSequenceFile* out);

// Surface height of a height-field mesh at (x, y); false outside it.
class CHeightQuery
{
public:
    explicit CHeightQuery(const STerrainFile& t);
    bool Height(float x, float y, float* z) const;
    // The face over (x, y) and the height there; -1 outside the mesh.
    int Face(float x, float y, float* z) const;

private:
    const STerrainFile& m_T;
    float m_fMinX, m_fMinY, m_fCell;
    int m_nCells;
    std::vector<std::vector<int>> m_Cells;
};
}
