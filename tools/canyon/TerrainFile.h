// Writes "models/canyon.smd": shaders, shadow pages, vertices, faces and
// each face's shadow rectangle.
#pragma once

#include "tools/canyon/LightBake.h"
#include "tools/canyon/TerrainMesh.h"

#include <string>

namespace gen
{
std::string ShadowPageName(int page);
std::string WriteTerrainText(const STerrainMesh& mesh, const SLightPages& light);
}
