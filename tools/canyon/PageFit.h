// Fills one face's rectangle of a light page so that the terrain's bilinear
// read of it gives back the light of the face's corners: the texels follow
// the plane through the three corner values (over a triangle a bilinear
// read of a plane is the plane itself), interior texels that no read along
// an edge reaches may carry the light inside the face, and where clamping
// to 0..255 would move a corner the texels around it are corrected.
#pragma once

#include "tools/common/GenMath.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace gen
{
struct SFaceTexels
{
    // Texel coordinates of the corners, as the renderer computes them
    // (texel centres at half-integers), and the light wanted there (0..255).
    double u[3], v[3];
    V3 light[3];
    // The rectangle: first texel column and row, size.
    int x0, y0, width, height;
};

// For each channel, the largest factor (at most 1) by which the corners'
// light may differ from their mean so that the plane through them stays
// within [lo, hi] at every texel the face reads.
V3 LightScaleThatFits(const SFaceTexels& face, double lo, double hi);

// interior(w0, w1, w2) gives the light (0..255) at the point of the face
// with those barycentric weights; it is asked only for texels that lie well
// inside a face large enough to have them. page is RGB, `stride` texels a row.
void FitFaceTexels(const SFaceTexels& face, const std::function<V3(const double w[3])>& interior, uint8_t* page,
                   int stride);
}
