// BindImage: one pack image as a new OpenGL texture, left bound and with
// texturing enabled on the active unit.
#pragma once

// Reads name from the pack, decodes and uploads it (with mipmaps when asked),
// binds it (0 when undecodable) and sets its wrap mode on both axes and its
// filtering. *texture is 0 when the image cannot be decoded.
// False only when the pack gave no data.
bool BindImage(const char* name, unsigned int* texture, bool mipmaps, int wrap);

class CShareGroup;

// The same through a share group: the group's texture of that entry when it
// holds one (bound; its parameters are those it was made with), otherwise a
// new one made from the decoded image and added to the group. Each image is
// decoded once while some group still lacks its texture.
bool BindSharedImage(CShareGroup& group, const char* name, unsigned int* texture, bool mipmaps, int wrap);
