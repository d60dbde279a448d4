// What the chase camera shows, worked out without OpenGL: the eye and the
// projection the saver sets up, rays from the eye marched over a height
// field, and what they meet (sky, the gorge floor or rock).
#pragma once

#include "anim/Math.h"

#include <functional>

namespace mediatest
{
// Surface height at (x, y); false off the terrain.
using HeightFn = std::function<bool(float x, float y, float* z)>;

// The chase camera at one moment, with the saver's projection for a
// width x height viewport (vertical field 90 * height / width degrees).
struct SChaseView
{
    math::vector eye, forward, right, up;
    float tanX = 1, tanY = 1;  // half extents of the view at unit depth

    // Viewport position of p (0..1 across, 0..1 up) and its depth along the
    // view; false when behind the near plane or outside the viewport.
    bool Project(const math::vector& p, float* sx, float* sy, float* depth) const;
    // Direction of the ray through the viewport position (sx, sy).
    math::vector Ray(float sx, float sy) const;
};
SChaseView ChaseView(const math::vector& target, double filteredTime, int width, int height);

enum ESight
{
    SightSky,
    SightFloor,  // low, flat ground: the bottom of the gorge
    SightRock,   // walls, ledges, the tableland
};
// What a ray from `from` along `dir` meets first within `reach`.
ESight Sight(const HeightFn& height, const math::vector& from, const math::vector& dir, float reach = 12000.0f);
// Whether the segment a-b stays clear of the terrain.
bool ClearLine(const HeightFn& height, const math::vector& a, const math::vector& b);

struct SViewShares
{
    float sky = 0, floor = 0, rock = 0;
};
// Shares of a cols x rows grid of rays over the whole viewport.
SViewShares ViewShares(const HeightFn& height, const SChaseView& view, int cols, int rows);
}
