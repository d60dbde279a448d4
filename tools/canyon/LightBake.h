// Light pages of the terrain: sunlight from (-0.5, -0.5, 0.5) with the
// canyon's cast shadows, a sky term weighted by how much sky each point
// sees, and warm light bounced off the rock. Each face owns a rectangle of
// a 1024 x 1024 page, placed exactly where the renderer will look for it:
// the face projected on its dominant plane at one texel per 150 units,
// starting 1.5 texels inside the rectangle.
#pragma once

#include "tools/canyon/Canyon.h"
#include "tools/canyon/TerrainMesh.h"

#include <cstdint>
#include <vector>

namespace gen
{
const int ShadowPageSize = 1024;
const float ShadowTexelUnits = 150.0f;

struct SShadowPlacement
{
    int page = 0;
    int tileX = 0, tileY = 0;  // first texel column and row of the rectangle
    int width = 0, height = 0; // rectangle size in texels
};

// The rectangle a face needs, from its corner positions as the renderer
// reads them (floats). Returns width and height in texels.
void ShadowRectSize(const float a[3], const float b[3], const float c[3], int* width, int* height);

struct SLightPages
{
    std::vector<std::vector<uint8_t>> pages;  // RGB, ShadowPageSize^2 * 3 bytes each
    std::vector<SShadowPlacement> faces;      // one per mesh face
};

// Sunlight factor (0 shadow .. 1 lit) and sky visibility, on the grid.
class CLightField
{
public:
    void Build(const CCanyon& canyon);
    double Sun(double x, double y, double z) const;  // soft shadow test
    double Sky(double x, double y) const;
    // Light colour (0..1 per channel) at a surface point with a normal.
    V3 Light(const V3& p, const V3& n) const;
    // What a light page holds there: the light times the ground's tint
    // (the ground textures share one tone; the pages carry their colours).
    V3 PageColour(const V3& p, const V3& n) const;

private:
    const CCanyon* m_pCanyon = nullptr;
    std::vector<float> m_Horizon;  // height the sun must clear at each grid point
    std::vector<float> m_Sky;      // sky visibility on a coarser grid
    int m_nSkyGrid = 0;
    int m_nSkyStep = 1;
};

SLightPages BakeLightPages(const CLightField& light, const STerrainMesh& mesh);

// The sun direction of the scene (towards the sun), normalised.
V3 SunDirection();
}
