// The lens flare's table and the arithmetic of its fading, kept apart from
// the drawing so that both can be checked without a scene.
#pragma once

// One sprite of the flare chain.
struct SFlareElement
{
    int m_nTextureIndex;   // which of the five flare textures
    float m_fPosition;     // 0 at the sun, 1 at its mirror point through the screen centre
    float m_fSize;         // half the side, as a fraction of the viewport width
    unsigned int m_nColor; // 0xAARRGGBB; alpha unused
    bool m_bRotate;        // turns with the sun's screen position
};

const int kFlareElementCount = 21;
extern const SFlareElement FlareArray[kFlareElementCount];

// Visibility after one frame: rises while the sun is seen, falls otherwise,
// 10 per second of filtered frame time, clamped to 0..1.
float StepFlareVisibility(float visibility, bool seen, double frameTime);

// Dims the flare as the sun's normalised screen position (sx, sy) nears an
// edge: 1 inside the central band, falling linearly to 0 at the edge.
float FlareEdgeAttenuation(float sx, float sy);
