// The pack's images, painted from noise: the terrain's base textures (the
// rock's bands follow the canyon's own strata), the detail grain, the sky
// and its clouds, the lens-flare sprites and the error picture. All tile
// where they are repeated. `div` divides the image sizes (quick test packs).
#pragma once

#include "tools/canyon/Canyon.h"
#include "tools/common/ImageWrite.h"

namespace gen
{
SImage PaintRock(const CCanyon& canyon, uint32_t seed, int div = 1);
SImage PaintSand(uint32_t seed, int div = 1);
SImage PaintScree(uint32_t seed, int div = 1);
SImage PaintRiverBed(uint32_t seed, int div = 1);
SImage PaintCaprock(uint32_t seed, int div = 1);
SImage PaintDetails(uint32_t seed, int div = 1);
SImage PaintSky(uint32_t seed, int div = 1);
SImage PaintClouds(uint32_t seed, int div = 1);  // RGBA: alpha lays the clouds over the sky
// Flare sprites: 0 glow, 1 halo ring, 2 small disc, 3 ring, 4 star.
SImage PaintFlare(int index, uint32_t seed, int div = 1);
SImage PaintErrorPicture();

// Average colour of a base texture, for the relief map.
V3 MaterialAlbedo(int material);
}
