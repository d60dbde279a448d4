// CModel::Draw: single-bone skinning on the CPU. Each vertex is placed by
// world · (its bone's current model-space matrix) — its position is already
// relative to the bone's bind pose — or by world alone when unbound, and
// shaded with intensity dot(n, L) · 0.3 + 0.7 for the fixed light L. The
// corners go to OpenGL from client-side arrays, one glDrawElements per batch
// of faces sharing a texture, in increasing shader order: the same values, in
// the same order, as sending every corner in immediate mode, computed once
// per vertex instead of once per corner.
#include "anim/Model.h"

#include <GL/gl.h>

namespace
{
const math::vector kLight = math::normalize(math::vector(-0.5f, -0.5f, 0.5f));
}

void CModel::Draw(math::matrix& world)
{
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);

    const int nBones = static_cast<int>(m_SkinMatrices.size());
    for (int j = 0; j < nBones; ++j)
        m_SkinMatrices[j] = world * m_Sequence.GetBoneMatrix(j);

    const size_t nVertices = m_Vertices.size();
    for (size_t i = 0; i < nVertices; ++i)
    {
        const SVertex& v = m_Vertices[i];
        const math::matrix& m = v.m_nBone >= 0 ? m_SkinMatrices[v.m_nBone] : world;
        const math::vector p = math::transform_point(m, v.m_Pos);
        const math::vector n = math::normalize(math::transform_direction(m, v.m_Normal));
        const float intensity = static_cast<float>(static_cast<double>(math::dot(n, kLight)) * 0.3 + 0.7);
        float* pos = &m_DrawPos[3 * i];
        pos[0] = p.x;
        pos[1] = p.y;
        pos[2] = p.z;
        float* color = &m_DrawColor[3 * i];
        color[0] = color[1] = color[2] = intensity;
    }

    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m_DrawPos.data());
    glColorPointer(3, GL_FLOAT, 0, m_DrawColor.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_DrawTexCoord.data());

    const int nShaders = static_cast<int>(m_Shaders.size());
    for (const SBatch& b : m_Batches)
    {
        if (b.m_nShader >= 0 && b.m_nShader < nShaders)
            glBindTexture(GL_TEXTURE_2D, m_Shaders[b.m_nShader].m_nTexture);
        if (b.m_nLastFace >= b.m_nFirstFace)
            glDrawElements(GL_TRIANGLES, 3 * (b.m_nLastFace + 1 - b.m_nFirstFace), GL_UNSIGNED_INT,
                           &m_DrawIndices[3 * static_cast<size_t>(b.m_nFirstFace)]);
    }
    glPopClientAttrib();

    // Immediate mode would leave the last corner's colour and texture
    // coordinate current; drawing from arrays leaves them undefined.
    if (!m_DrawIndices.empty())
    {
        const uint32_t last = m_DrawIndices.back();
        glColor3f(m_DrawColor[3 * last], m_DrawColor[3 * last + 1], m_DrawColor[3 * last + 2]);
        glTexCoord2f(m_DrawTexCoord[2 * last], m_DrawTexCoord[2 * last + 1]);
    }
    glPopAttrib();
}
