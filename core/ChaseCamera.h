// The chase camera's eye: a point that wanders slowly around the target,
// kept 80 to 200 units from it and never below height 10. Free of OpenGL, so
// that tools can place the camera as the saver does.
#pragma once

#include "anim/Math.h"

// Eye position for a target (the chased rig's position) at a filtered
// scene time in seconds.
math::vector CalcChaseEye(const math::vector& target, double filteredTime);
