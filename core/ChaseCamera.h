// Where the chase camera's eye stands: a point that wanders slowly around
// the target (the camera pterodactyl) at 80 to 200 units, never below
// height 10. A pure function of the target and the filtered time, without
// OpenGL, so the scene's camera and the media checks use the same one.
#pragma once

#include "anim/Math.h"

math::vector CalcChaseEye(const math::vector& target, double filteredTime);
