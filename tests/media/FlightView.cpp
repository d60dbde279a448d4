// Chase view geometry and ray marching over a height field.
#include "media/FlightView.h"

#include "core/ChaseCamera.h"

#include <algorithm>
#include <cmath>

namespace mediatest
{
namespace
{
// Builds a camera frame from the chase eye and its target, then works with it in two directions:
// Project takes world points to the viewport, Ray takes viewport positions back to world
// directions. Sight marches a ray over a caller's height function, and both ClearLine and
// ViewShares rest on its answer.
const float kNearPlane = 5.0f;
const float kFloorTop = 60.0f;   // ground below this height is the gorge floor
const float kHighest = 6000.0f;  // no terrain above this
}

SChaseView ChaseView(const math::vector& target, double filteredTime, int width, int height)
{
    SChaseView v;
    v.eye = CalcChaseEye(target, filteredTime);
    v.forward = math::normalize(target - v.eye);
    v.right = math::normalize(math::cross(v.forward, math::vector(0, 0, 1)));
    v.up = math::cross(v.right, v.forward);
    // At 960 x 540 this is 50.625 degrees, giving tanY about 0.473 and tanX about 0.841.
    const double fovy = 90.0 * height / width * 3.14159265358979 / 180.0;
    v.tanY = static_cast<float>(std::tan(fovy / 2));
    v.tanX = v.tanY * width / height;
    return v;
}

bool SChaseView::Project(const math::vector& p, float* sx, float* sy, float* depth) const
{
    const math::vector d = p - eye;
    *depth = math::dot(d, forward);
    // Tested before the divisions below; on this exit depth is written but sx and sy are not.
    if (*depth < kNearPlane)
        return false;
    *sx = 0.5f + 0.5f * math::dot(d, right) / (*depth * tanX);
    *sy = 0.5f + 0.5f * math::dot(d, up) / (*depth * tanY);
    return *sx >= 0 && *sx < 1 && *sy >= 0 && *sy < 1;
}

math::vector SChaseView::Ray(float sx, float sy) const
{
    return math::normalize(forward + right * ((2 * sx - 1) * tanX) + up * ((2 * sy - 1) * tanY));
}

ESight Sight(const HeightFn& height, const math::vector& from, const math::vector& dir, float reach)
{
    // Steps shrink with the clearance above the ground, so a ray grazing a
    // ledge does not skip over it; walls are met to within a few units.
    float t = 0;
    while (t < reach)
    {
        const math::vector p = from + dir * t;
        float z;
        // Above the ceiling a level or rising ray can meet nothing more. A failed height query
        // returns before z is read.
        if (!height(p.x, p.y, &z) || (dir.z >= 0 && p.z > kHighest))
            return SightSky;
        if (p.z <= z)
            return z < kFloorTop ? SightFloor : SightRock;
        // A clearance of 100 steps 50 units; the minimum of 4 keeps the march advancing.
        t += std::clamp(0.5f * (p.z - z), 4.0f, 250.0f);
    }
    return SightSky;
}

bool ClearLine(const HeightFn& height, const math::vector& a, const math::vector& b)
{
    const float len = math::length(b - a);
    // Coincident points count as clear, which also avoids dividing by zero.
    return len <= 0 || Sight(height, a, (b - a) / len, len) == SightSky;
}

SViewShares ViewShares(const HeightFn& height, const SChaseView& view, int cols, int rows)
{
    SViewShares s;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
        {
            // The half offsets aim through cell centres.
            switch (Sight(height, view.eye, view.Ray((i + 0.5f) / cols, (j + 0.5f) / rows)))
            {
            case SightSky: s.sky += 1; break;
            case SightFloor: s.floor += 1; break;
            case SightRock: s.rock += 1; break;
            }
        }
    const float n = static_cast<float>(cols * rows);
    s.sky /= n;
    s.floor /= n;
    s.rock /= n;
    return s;
}
}
