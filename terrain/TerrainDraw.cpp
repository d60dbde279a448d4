// CTerrain::Draw: the whole canyon from one client-side vertex array, one
// glDrawArrays per batch, base texture on unit 0 times the shadow page on
// unit 1 times, with a third unit, the tiled detail texture on unit 2.
//
// The multitexture calls are the OpenGL 1.3 names of the ARB extension's
// entry points (same tokens, same behaviour): the GL dispatch library links
// the core names directly.
#include "terrain/Terrain.h"

#include <GL/gl.h>
#include <cstddef>

void CTerrain::Draw()
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    glActiveTexture(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);

    // These filters apply to whatever is bound on unit 1 right now; shadow
    // pages themselves are uploaded without mipmaps.
    glActiveTexture(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    if (m_bDetail)
    {
        glActiveTexture(GL_TEXTURE2_ARB);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_nDetailTexture);
    }

    const GLsizei stride = sizeof(SCustomVertex);
    const SCustomVertex* base = m_DrawVertices.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, base ? base->m_Pos : nullptr);
    glClientActiveTexture(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, base ? base->m_BaseTC : nullptr);
    glClientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, base ? base->m_ShadowTC : nullptr);
    if (m_bDetail)
    {
        glClientActiveTexture(GL_TEXTURE2_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, base ? base->m_DetailTC : nullptr);
    }

    const int nShaders = static_cast<int>(m_Shaders.size());
    const int nShadows = static_cast<int>(m_Shadows.size());
    for (const SBatch& b : m_Batches)
    {
        if (b.m_nShader >= 0 && b.m_nShader < nShaders)
        {
            if (m_Shaders[b.m_nShader].m_bHidden)
                continue;
            glActiveTexture(GL_TEXTURE0_ARB);
            glBindTexture(GL_TEXTURE_2D, m_Shaders[b.m_nShader].m_nTexture);
        }
        // Without a shadow page unit 1 keeps whatever is bound there.
        if (b.m_nShadow >= 0 && b.m_nShadow < nShadows)
        {
            glActiveTexture(GL_TEXTURE1_ARB);
            glBindTexture(GL_TEXTURE_2D, m_Shadows[b.m_nShadow].m_nTexture);
        }
        if (b.m_nLastFace >= b.m_nFirstFace)
            glDrawArrays(GL_TRIANGLES, 3 * b.m_nFirstFace, 3 * (b.m_nLastFace + 1 - b.m_nFirstFace));
    }

    if (m_bDetail)
    {
        glActiveTexture(GL_TEXTURE2_ARB);
        glDisable(GL_TEXTURE_2D);
    }
    glActiveTexture(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0_ARB);
    glDisable(GL_TEXTURE_2D);

    if (m_bDetail)
    {
        glClientActiveTexture(GL_TEXTURE2_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glClientActiveTexture(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);

    glPopAttrib();
}
