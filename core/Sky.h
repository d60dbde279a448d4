// The sky around the eye: a two-layer scrolling cone and the grey fog ring
// at the horizon. Either drawn first without depth, so that everything after
// covers them, or drawn behind the scene: after the opaque objects, at the
// far plane and only where the depth buffer still holds the cleared far
// value, which gives the same picture without texturing covered pixels.
#pragma once

#include "anim/Math.h"

struct SSkyPhases
{
    float m_fSky;    // layer 0 along s (subtracted) and t (added): period 70 s
    float m_fCloudS; // layer 1 along s (subtracted): period 40 s
    float m_fCloudT; // layer 1 along t (added): period 32.345 s
};

// The phases at filtered time t, each in [0, 1).
SSkyPhases SkyPhases(double t);

// Fan from 50 above the eye to a rim of radius 300, 50 below it: unit 0
// carries the sky (modulated, current colour white), unit 1 the cloud layer
// laid over by its alpha (GL_DECAL). Leaves unit 0 active, both units bound
// and disabled, unit 1 in GL_DECAL; the enable flags are restored.
void DrawSkyCone(const math::vector& eye, const SSkyPhases& phases, unsigned int sky, unsigned int cloud,
                 bool behindScene = false);

// Strip of radius 300 from 50 below to 80 above the eye, grey 0.7, opaque at
// the bottom and clear at the top, blended (GL_SRC_ALPHA,
// GL_ONE_MINUS_SRC_ALPHA). Leaves that blend function and the colour of the
// top edge; the enable flags are restored.
void DrawFogRing(const math::vector& eye, bool behindScene = false);

// The opaque objects (terrain, pterodactyls) are drawn between these: every
// depth is lifted four steps of the depth buffer toward the eye (a polygon
// offset), so that none can reach the cleared value the sky and ring are
// drawn behind. A driver that rounds depth to nearest would otherwise give
// the farthest terrain that value (beyond about 33,200 units with 16 bits),
// and the sky would paint over it. Every object moves by the same whole
// number of steps, so they keep their depth order and their ties. Anything
// drawn later against their depths must be lifted alike.
void BeginSceneObjects();
void EndSceneObjects();
