// The director's texture registry: pack file name -> OpenGL texture, taken
// from the director's share group (made there by the first director of the
// group that asks) and given back at the scene's end; a registered texture
// is deleted at the end unless it was only lent.
#include "core/Drawer.h"

#include "resources/BindImage.h"
#include "resources/ShareGroup.h"

#include <GL/gl.h>
#include <strings.h>

unsigned int CDrawer::LoadTexture(const char* name, bool mipmaps)
{
    if (!name)
        return 0;
    // The request that made an entry decided its filtering; mipmaps plays no
    // part in a look-up.
    for (size_t i = 0; i < m_TextureNames.size(); ++i)
        if (strcasecmp(m_TextureNames[i].c_str(), name) == 0)
            return m_Textures[i];

    unsigned int texture = 0;
    if (!BindSharedImage(ShareGroup(), name, &texture, mipmaps, GL_REPEAT))
        return 0;  // not in the pack: nothing registered, so the next request looks again
    // An undecodable image is registered as 0, so it is read only once.
    m_TextureNames.push_back(name);
    m_Textures.push_back(texture);
    m_TextureOwned.push_back(kFromGroup);
    return texture;
}

unsigned int CDrawer::GetTexture(const char* name, bool mipmaps)
{
    return LoadTexture(name, mipmaps);
}

bool CDrawer::RegisterTexture(const char* name, unsigned int texture, signed char owned)
{
    if (!name)
        return true;
    for (const std::string& known : m_TextureNames)
        if (strcasecmp(known.c_str(), name) == 0)
            return true;
    m_TextureNames.push_back(name);
    m_Textures.push_back(texture);
    m_TextureOwned.push_back(owned);
    return true;
}

void CDrawer::_ReleaseTextures()
{
    for (size_t i = 0; i < m_Textures.size(); ++i)
        if (m_TextureOwned[i] == kFromGroup)
            ShareGroup().Release(CShareGroup::kTexture, m_TextureNames[i].c_str(), m_Textures[i]);
        else if (m_TextureOwned[i] && m_Textures[i] != 0)
        {
            GLuint texture = m_Textures[i];
            glDeleteTextures(1, &texture);
        }
    m_TextureNames.clear();
    m_Textures.clear();
    m_TextureOwned.clear();
}

CShareGroup& CDrawer::ShareGroup()
{
    if (m_pShareGroup)
        return *m_pShareGroup;
    if (!m_pOwnGroup)
        m_pOwnGroup.reset(new CShareGroup());
    return *m_pOwnGroup;
}
