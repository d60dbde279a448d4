// Camera path constants shared by the camera set-up and its tests.
#pragma once

// Key frames per second along the camera path for a velocity setting:
// (velocity / 100 + 0.2) * 4, so 30 gives 2.
inline float CameraPathRate(int velocity)
{
    const float speed = static_cast<float>(velocity / 100.0 + 0.2);
    return speed * 4.0f;
}
