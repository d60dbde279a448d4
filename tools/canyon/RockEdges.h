// Where rock meets a ground material (scree at the foot of the walls,
// caprock on the benches), the faces' own edges would make the boundary: a
// row of triangle teeth, drawn by the change of grain between the two
// textures. SmoothRockEdges moves the boundary onto a smooth line through
// the faces instead and cuts the faces it crosses along it.
#pragma once

#include "tools/common/GenMath.h"

#include <array>
#include <vector>

namespace gen
{
struct SCutMesh
{
    std::vector<V3> points;                  // positions
    std::vector<V3> normals;                 // one per point
    std::vector<std::array<int, 3>> tris;    // counter-clockwise seen from above
    std::vector<int> materials;              // EMaterial per triangle
};

// The line is where the rock's share of the faces around each point,
// smoothed over the points' neighbours, is one half: faces wholly on one
// side take that side's material, faces across it are cut in three with
// new points on their edges (shared with the face across each edge, so the
// mesh stays closed). A ground piece takes its face's own material, or, for
// a rock face, the ground material met most across its edges (scree when
// none is).
void SmoothRockEdges(SCutMesh* mesh);
}
