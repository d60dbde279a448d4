// How smoothly the terrain's light pages join across faces. Every face
// samples its page as the terrain draws it: its corners projected on the
// dominant plane, 150 units a texel, 1.5 texels inside its rectangle,
// bilinear filtering with repeat. At each vertex where the faces meet within
// 30 degrees of one another (a smooth surface, not a crease), the spread is
// the largest difference, in levels of 255 over the three channels, between
// the light the faces carry to that vertex.
#pragma once

#include "media/MediaFiles.h"
#include "resources/ImageDecode.h"

#include <vector>

namespace mediatest
{
struct SLightSpread
{
    int vertices = 0;       // smooth vertices measured
    double median = 0;      // levels
    double p90 = 0;         // levels
    double over8 = 0;       // share of vertices whose spread exceeds 8 levels
};

// The shadow-page texel coordinates (s, t times 1024) of a face's corners,
// computed in the renderer's precision.
void FaceShadowTexels(const STerrainFile& t, const STerrainFile::SFace& f, double s[3], double tt[3]);

// The block of texels that linear filtering reads anywhere in a face with
// those corner coordinates: columns x0..x1, rows y0..y1.
struct STexelBlock
{
    int x0, x1, y0, y1;
};
STexelBlock FaceTexelBlock(const double s[3], const double t[3]);

// One channel of a page as linear filtering with repeat reads it at the
// texel coordinates (u, v) (texel centres at half-integers).
double SampleLinear(const SImage& page, double u, double v, int channel);

// pages[i] is the decoded page t.shadows[i].
SLightSpread MeasureLightSpread(const STerrainFile& t, const std::vector<SImage>& pages);
}
