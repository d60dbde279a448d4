// Turns the canyon height field into the terrain mesh: an adaptive
// right-triangle network (fine on walls and along the boundaries of the
// ground cover, coarse on flats), a base texture per face chosen by the
// cover and the slope, and texture coordinates that follow the strata on
// walls and lie flat on the ground.
#pragma once

#include "tools/canyon/Canyon.h"

#include <vector>

namespace gen
{
struct SMeshVertex
{
    V3 pos;
    V3 normal;
    double s = 0, t = 0;  // texture coordinates, t = 0 at the image's first row
};

struct SMeshFace
{
    int v[3] = {0, 0, 0};  // counter-clockwise seen from above
    int shader = 0;
};

enum EMaterial
{
    MatRock = 0,
    MatScree,
    MatSand,
    MatRiverBed,
    MatCaprock,
    MatCount
};

// The base texture for a surface point with its normal.
int ChooseMaterial(const CCanyon& canyon, const V3& point, const V3& normal);

// The colour the light carries for a ground cover (EGroundCover), and for a
// point: the covers' colours blended by their soft shares there.
V3 CoverTint(int cover);
V3 GroundTint(const CCanyon& canyon, const V3& point);

// Pack names of the base textures, indexed by EMaterial.
const char* MaterialTexture(int material);

struct STerrainMesh
{
    std::vector<SMeshVertex> vertices;
    std::vector<SMeshFace> faces;
};

// maxFaces bounds the triangle count; the error threshold is the smallest
// that stays within it.
STerrainMesh BuildTerrainMesh(const CCanyon& canyon, int maxFaces);

// Texture scales shared with the texture painter.
const double GroundRepeat = 600.0;   // world units per repeat of the flat textures
const double WallRepeat = 1200.0;    // horizontal units per repeat of the rock texture
}
