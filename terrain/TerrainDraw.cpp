// CTerrain::Draw: the canyon from its buffer object, one glMultiDrawArrays
// per batch over the cells that can be seen (before OpenGL 1.4, one
// glDrawArrays per cell), base texture on unit 0 times the shadow page on
// unit 1 times, with a third unit, the tiled detail texture on unit 2.
//
// The multitexture calls are the OpenGL 1.3 names of the ARB extension's
// entry points (same tokens, same behaviour): the GL dispatch library links
// the core names directly.
#define GL_GLEXT_PROTOTYPES
#include "terrain/Terrain.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cstddef>
#include <cstdint>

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

    // Offsets into the buffer object, or addresses in the client copy.
    const GLsizei stride = sizeof(SCustomVertex);
    const uintptr_t base = m_nVertexBuffer ? 0 : reinterpret_cast<uintptr_t>(m_DrawVertices.data());
    auto at = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    if (m_nVertexBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, m_nVertexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, at(offsetof(SCustomVertex, m_Pos)));
    glClientActiveTexture(GL_TEXTURE0_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, at(offsetof(SCustomVertex, m_BaseTC)));
    glClientActiveTexture(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, at(offsetof(SCustomVertex, m_ShadowTC)));
    if (m_bDetail)
    {
        glClientActiveTexture(GL_TEXTURE2_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, at(offsetof(SCustomVertex, m_DetailTC)));
    }
    if (m_nVertexBuffer)
        glBindBuffer(GL_ARRAY_BUFFER, 0);

    _SelectCells();

    const int nShaders = static_cast<int>(m_Shaders.size());
    const int nShadows = static_cast<int>(m_Shadows.size());
    for (size_t i = 0; i < m_pMesh->m_Batches.size(); ++i)
    {
        const SBatch& b = m_pMesh->m_Batches[i];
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
        // The textures are bound even when no cell of the batch is in view,
        // so that the bindings left behind are those of the last batch.
        // Before OpenGL 1.4 there is no glMultiDrawArrays: one call per run.
        const int first = m_pMesh->m_BatchFirstSlot[i];
        if (m_bMultiDraw && m_BatchSlotsUsed[i] > 0)
            glMultiDrawArrays(GL_TRIANGLES, &m_SlotFirst[first], &m_SlotCount[first], m_BatchSlotsUsed[i]);
        else
            for (int k = first; k < first + m_BatchSlotsUsed[i]; ++k)
                glDrawArrays(GL_TRIANGLES, m_SlotFirst[k], m_SlotCount[k]);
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
