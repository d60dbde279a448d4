// The chase eye: target minus a wander vector whose components swing at
// different rates, then pushed out or pulled in to the distance limits and
// lifted to the lowest eye height.
#include "core/ChaseCamera.h"

#include <cmath>

namespace
{
const double kWanderAmplitude = 70.0;
const float kMinDistance = 80.0f;
const float kMaxDistance = 200.0f;
const float kLowestEye = 10.0f;
}  // namespace

math::vector CalcChaseEye(const math::vector& target, double filteredTime)
{
    const math::vector wander(static_cast<float>(kWanderAmplitude * std::sin(0.15 * filteredTime)),
                              static_cast<float>(kWanderAmplitude * std::cos(0.25 * filteredTime)),
                              static_cast<float>(kWanderAmplitude * std::sin(0.2 * filteredTime)));
    const math::vector first = target - wander;

    math::vector n = target - first;
    const float dist = math::length(n);
    n.normalize();

    float r = dist;
    if (dist < kMinDistance)
        r = kMinDistance;
    else if (dist > kMaxDistance)
        r = kMaxDistance;

    math::vector eye = target - n * r;
    if (eye.z < kLowestEye)
        eye.z = kLowestEye;
    return eye;
}
