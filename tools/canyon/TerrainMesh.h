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
const double WallRepeat = 2400.0;    // horizontal units per repeat of the rock texture
// The rock texture spans two periods of the strata in height, each band in
// its own colour, so that it repeats only above any mesa, and its rows of
// the wall's foot meet nothing but the floor.
const double WallRepeatHeight = 2 * CCanyon::StrataPeriod;
// The saver multiplies the base coordinates by 3.4 for the detail texture.
const double DetailRepeat = GroundRepeat / 3.4;

// How far (in units, along the wall) the rock texture is pushed sideways
// at a point of a wall: a slow field, so that the joints and streaks of
// one repeat never line up with the next one's.
double WallShift(const V3& p);
}
