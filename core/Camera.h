// Camera path constants shared by the camera set-up, the flock and their tests.
#pragma once

#include <cmath>

// Key frames per second along the camera path for a velocity setting:
// (velocity / 100 + 0.2) * 4, so 30 gives 2.
inline float CameraPathRate(int velocity)
{
    const float speed = static_cast<float>(velocity / 100.0 + 0.2);
    return speed * 4.0f;
}

// A time on a looped path of `frames` key frames at `rate` key frames per
// second (1 when not positive), wrapped over one lap in double precision
// before it becomes a float: after days of running the float of the whole
// clock would step in whole frames of the saver. Below one lap the time is
// unchanged.
inline float LoopedPathTime(double time, float rate, int frames)
{
    const double lap = frames / static_cast<double>(rate > 0.0f ? rate : 1.0f);
    if (frames > 0 && time >= lap)
        time = std::fmod(time, lap);
    return static_cast<float>(time);
}
