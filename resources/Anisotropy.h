// Anisotropic filtering (GL_EXT_texture_filter_anisotropic) for textures
// seen at grazing angles, such as the terrain's.
#pragma once

// The anisotropy wanted: kDefaultAnisotropy, or the value of
// KESTRUNE_ANISOTROPY (1 to 64; 1 turns it off) for comparisons.
constexpr float kDefaultAnisotropy = 8.0f;
float AnisotropyWanted();

// Sets the bound texture's anisotropy to wanted, at most the driver's
// limit; nothing without the extension or for wanted <= 1.
void SetAnisotropy(float wanted);
