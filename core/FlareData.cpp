// The flare chain and the arithmetic of its fading.
#include "core/Flare.h"

#include <algorithm>

namespace
{
const double kFadeRate = 10.0;  // per second: a full fade takes 0.1 s
const double kEdgeBand = 0.1;   // of the screen, on each side
}  // namespace

// Drawn in this order, from beyond the sun through the screen centre. Rows 2
// and 3 are the steady glow and the rotating star at the sun itself.

const SFlareElement FlareArray[kFlareElementCount] = {
    {1, -0.13f, 0.04f, 0xFF2F2F2Fu, false},
    {2, -0.10f, 0.02f, 0xFF2F2F2Fu, false},
    {0, 0.0f, 0.30f, 0xFF5F5F5Fu, false},
    {4, 0.0f, 0.30f, 0xFF5F5F5Fu, true},
    {2, 0.10f, 0.01f, 0xFF2F2F2Fu, false},
    {2, 0.17f, 0.03f, 0xFF2F2F2Fu, false},
    {3, 0.20f, 0.10f, 0xFF0F0F4Fu, false},
    {3, 0.23f, 0.05f, 0xFF2F2F2Fu, false},
    {2, 0.30f, 0.01f, 0xFF2F2F2Fu, false},
    {3, 0.40f, 0.04f, 0xFF2F2F2Fu, false},
    {2, 0.50f, 0.002f, 0xFF2F2F2Fu, false},
    {2, 0.55f, 0.003f, 0xFF2F2F2Fu, false},
    {3, 0.70f, 0.10f, 0xFF0F0F4Fu, false},
    {3, 0.70f, 0.05f, 0xFF2F2F2Fu, false},
    {2, 0.73f, 0.03f, 0xFF2F3F2Fu, false},
    {2, 0.75f, 0.005f, 0xFF2F2F2Fu, false},
    {3, 0.80f, 0.10f, 0xFF0F0F4Fu, false},
    {2, 0.85f, 0.03f, 0xFF2F2F2Fu, false},
    {2, 0.90f, 0.01f, 0xFF2F2F2Fu, false},
    {1, 1.00f, 0.10f, 0xFF2F2F2Fu, false},
    {2, 0.95f, 0.05f, 0xFF2F2F2Fu, false},
};

float StepFlareVisibility(float visibility, bool seen, double frameTime)
{
    const double delta = seen ? kFadeRate : -kFadeRate;
    float v = static_cast<float>(visibility + delta * frameTime);
    if (v < 0.0f)
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    return v;
}

float FlareEdgeAttenuation(float sx, float sy)
{
    // Each factor is floored at 0, so that a position beyond two edges at
    // once (both factors negative) cannot multiply back to full strength.
    double a = 1.0;
    if (sx < kEdgeBand)
        a = a * std::max(0.0, sx / kEdgeBand);
    if (sx > 1.0 - kEdgeBand)
        a = a * std::max(0.0, (1.0 - sx) / kEdgeBand);
    if (sy < kEdgeBand)
        a = a * std::max(0.0, sy / kEdgeBand);
    if (sy > 1.0 - kEdgeBand)
        a = a * std::max(0.0, (1.0 - sy) / kEdgeBand);
    return static_cast<float>(std::min(a, 1.0));
}
