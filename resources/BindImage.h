// BindImage: one pack image as a new OpenGL texture, left bound and with
// texturing enabled on the active unit.
#pragma once

// Reads name from the pack, decodes and uploads it (with mipmaps when asked),
// binds it (0 when undecodable) and sets its wrap mode on both axes and its
// filtering. *texture is 0 when the image cannot be decoded.
// False only when the pack gave no data.
bool BindImage(const char* name, unsigned int* texture, bool mipmaps, int wrap);

// Anisotropic filtering (GL_EXT_texture_filter_anisotropic) for textures
// seen at grazing angles, such as the terrain's: kDefaultAnisotropy, or the
// value of KESTRUNE_ANISOTROPY (1 to 64; 1 turns it off) for comparisons.
constexpr float kDefaultAnisotropy = 8.0f;
float AnisotropyWanted();

// Sets the bound texture's anisotropy to wanted, at most the driver's
// limit; nothing without the extension or for wanted <= 1.
void SetAnisotropy(float wanted);
