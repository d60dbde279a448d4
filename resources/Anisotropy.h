// Anisotropic filtering (GL_EXT_texture_filter_anisotropic) for textures
// seen at grazing angles, such as the terrain's.
#pragma once

// The anisotropy wanted for a context whose GL_RENDERER is renderer (null
// when unknown): the value of KESTRUNE_ANISOTROPY (1 to 64; 1 turns it off)
// for comparisons, else kDefaultAnisotropy, or 1 on llvmpipe. Its
// anisotropic sampling can spend a minute on one frame where the canyon
// wall meets the view at some angles, and a frozen saver is worse than a
// softer floor.
constexpr float kDefaultAnisotropy = 8.0f;
float AnisotropyWanted(const char* renderer);

// Sets the bound texture's anisotropy to wanted, at most the driver's
// limit; nothing without the extension or for wanted <= 1.
void SetAnisotropy(float wanted);
