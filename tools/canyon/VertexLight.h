// The light at the terrain's vertices, one value per vertex position so
// that the faces meeting there carry the same light: lit with the mean
// normal of the faces around the vertex, then relaxed where a face's light
// changes faster than its texels can follow (a face reads the two by two
// texels around it, up to one texel beyond its corners, and texels stop at
// 0 and 255).
#pragma once

#include "tools/canyon/LightBake.h"
#include "tools/canyon/PageFit.h"

#include <vector>

namespace gen
{
// faces[f] holds face f's texel coordinates and rectangle; the result is
// the light (0..255 per channel) of each of its corners, three per face.
std::vector<V3> BakeVertexLight(const CLightField& light, const STerrainMesh& mesh,
                                const std::vector<SFaceTexels>& faces);
}
