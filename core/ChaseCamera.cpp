// The chase eye: target minus a wander vector, its distance clamped.
#include "core/ChaseCamera.h"

#include <cmath>

math::vector CalcChaseEye(const math::vector& target, double filteredTime)
{
    const double f = filteredTime;
    const math::vector wander(static_cast<float>(70.0 * std::sin(0.15 * f)),
                              static_cast<float>(70.0 * std::cos(0.25 * f)),
                              static_cast<float>(70.0 * std::sin(0.2 * f)));
    const math::vector first = target - wander;
    math::vector d = target - first;
    const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d.normalize();
    float r = dist;
    if (dist < 80.0f)
        r = 80.0f;
    else if (dist > 200.0f)
        r = 200.0f;
    math::vector eye = target - d * r;
    if (eye.z < 10.0f)
        eye.z = 10.0f;
    return eye;
}
