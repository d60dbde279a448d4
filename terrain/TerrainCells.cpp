// The terrain's drawing cells and its buffer object. At load, the faces of
// every batch are ordered by the cell of a 50 x 50 grid over the terrain's
// x-y extent that holds their centre, so that each (batch, cell) pair is one
// run of the draw array, and each cell gets the box that bounds its faces.
// Every frame, the cells whose box lies wholly outside one plane of the view
// volume are dropped and the rest are ordered nearest first, so that hidden
// pixels fail the depth test before they are textured. Faces equal in shader
// and shadow page have no order of their own, so this changes which
// triangles are sent, never what they show.
#define GL_GLEXT_PROTOTYPES
#include "terrain/Terrain.h"

#include "resources/ShareGroup.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kCells = 50;
constexpr int kCellCount = kCells * kCells;
// Boxes are grown by this much (world units) so that rounding in the plane
// test never drops a cell that shows a sliver.
constexpr float kBoxMargin = 1.0f;

// The cell along one axis, clamped to the grid. Coordinates are finite, but
// the arithmetic on huge ones is not (1e38 * 50 is infinite, infinity over
// infinity NaN): such values are clamped before they become an integer.
int CellIndex(float v, float lo, float span)
{
    const float f = (v - lo) * kCells / span;
    if (!(f >= 0.0f))
        return 0;
    return f < static_cast<float>(kCells) ? static_cast<int>(f) : kCells - 1;
}

// The version of the current context is at least major.minor.
bool HasGLVersion(int major, int minor)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int got = 0, gotMinor = 0;
    if (!version || std::sscanf(version, "%d.%d", &got, &gotMinor) != 2)
        return false;
    return got > major || (got == major && gotMinor >= minor);
}
}  // namespace

void CTerrain::_SortBatchesByCell()
{
    float lo[2] = {m_pMesh->m_Vertices[0].m_Pos.x, m_pMesh->m_Vertices[0].m_Pos.y}, hi[2] = {lo[0], lo[1]};
    for (const SVertex& v : m_pMesh->m_Vertices)
    {
        lo[0] = std::min(lo[0], v.m_Pos.x), hi[0] = std::max(hi[0], v.m_Pos.x);
        lo[1] = std::min(lo[1], v.m_Pos.y), hi[1] = std::max(hi[1], v.m_Pos.y);
    }
    const float span[2] = {hi[0] - lo[0], hi[1] - lo[1]};

    std::vector<uint16_t> cellOf(m_pMesh->m_Faces.size());
    m_pMesh->m_CellBounds.assign(static_cast<size_t>(kCellCount) * 6, 0.0f);
    std::vector<bool> used(kCellCount, false);
    for (size_t i = 0; i < m_pMesh->m_Faces.size(); ++i)
    {
        const math::vector* p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = &m_pMesh->m_Vertices[m_pMesh->m_Faces[i].m_nIndices[c]].m_Pos;
        const float cx = (p[0]->x + p[1]->x + p[2]->x) / 3.0f, cy = (p[0]->y + p[1]->y + p[2]->y) / 3.0f;
        const int cell = CellIndex(cy, lo[1], span[1]) * kCells + CellIndex(cx, lo[0], span[0]);
        cellOf[i] = static_cast<uint16_t>(cell);
        float* box = &m_pMesh->m_CellBounds[static_cast<size_t>(cell) * 6];
        for (int c = 0; c < 3; ++c)
        {
            const float xyz[3] = {p[c]->x, p[c]->y, p[c]->z};
            for (int a = 0; a < 3; ++a)
            {
                if (!used[cell] || xyz[a] - kBoxMargin < box[a])
                    box[a] = xyz[a] - kBoxMargin;
                if (!used[cell] || xyz[a] + kBoxMargin > box[3 + a])
                    box[3 + a] = xyz[a] + kBoxMargin;
            }
            used[cell] = true;
        }
    }

    // Within each batch, a counting sort by cell; runs follow from it.
    std::vector<SCellRun> runs;
    std::vector<int> count(kCellCount);
    std::vector<SFace*> sorted(m_pMesh->m_SortedFaces.size());
    m_pMesh->m_BatchFirstSlot.assign(m_pMesh->m_Batches.size() + 1, 0);
    for (size_t b = 0; b < m_pMesh->m_Batches.size(); ++b)
    {
        const SBatch& batch = m_pMesh->m_Batches[b];
        std::fill(count.begin(), count.end(), 0);
        for (int k = batch.m_nFirstFace; k <= batch.m_nLastFace; ++k)
            ++count[cellOf[m_pMesh->m_SortedFaces[k] - m_pMesh->m_Faces.data()]];
        std::vector<int> next(kCellCount);
        int at = batch.m_nFirstFace;
        for (int cell = 0; cell < kCellCount; ++cell)
        {
            next[cell] = at;
            if (count[cell] > 0)
                runs.push_back(SCellRun{3 * at, 3 * count[cell], static_cast<int>(b)});
            at += count[cell];
        }
        for (int k = batch.m_nFirstFace; k <= batch.m_nLastFace; ++k)
            sorted[next[cellOf[m_pMesh->m_SortedFaces[k] - m_pMesh->m_Faces.data()]]++] = m_pMesh->m_SortedFaces[k];
        m_pMesh->m_BatchFirstSlot[b + 1] = static_cast<int>(runs.size());
    }
    for (size_t k = 0; k < sorted.size(); ++k)
        if (sorted[k])
            m_pMesh->m_SortedFaces[k] = sorted[k];

    // The runs grouped by the cell they belong to.
    m_pMesh->m_CellFirstRun.assign(kCellCount + 1, 0);
    for (const SCellRun& r : runs)
        ++m_pMesh->m_CellFirstRun[cellOf[m_pMesh->m_SortedFaces[r.m_nFirst / 3] - m_pMesh->m_Faces.data()] + 1];
    for (int cell = 0; cell < kCellCount; ++cell)
        m_pMesh->m_CellFirstRun[cell + 1] += m_pMesh->m_CellFirstRun[cell];
    m_pMesh->m_CellRuns.resize(runs.size());
    std::vector<int> fill(m_pMesh->m_CellFirstRun.begin(), m_pMesh->m_CellFirstRun.end() - 1);
    for (const SCellRun& r : runs)
        m_pMesh->m_CellRuns[fill[cellOf[m_pMesh->m_SortedFaces[r.m_nFirst / 3] - m_pMesh->m_Faces.data()]]++] = r;

}

void CTerrain::_SizeScratch()
{
    m_VisibleCells.assign(kCellCount, 0);
    m_CellDepth.assign(kCellCount, 0.0f);
    m_BatchSlotsUsed.assign(m_pMesh->m_Batches.size(), 0);
    m_SlotFirst.assign(m_pMesh->m_CellRuns.size(), 0);
    m_SlotCount.assign(m_pMesh->m_CellRuns.size(), 0);
}

// The array is written straight into the buffer object where there is one,
// so that it never exists twice; otherwise it stays in client memory.
void CTerrain::_MakeDrawVertices()
{
    m_bMultiDraw = HasGLVersion(1, 4);
    m_nDrawVertexCount = m_pMesh->m_SortedFaces.size() * 3;
    std::vector<SCustomVertex>().swap(m_DrawVertices);
    // Buffer objects are core since OpenGL 1.5. Terrains of one share group
    // loaded from the same entry draw from one buffer.
    const bool shared = m_pShareGroup && !m_Name.empty();
    if (m_nVertexBuffer == 0 && HasGLVersion(1, 5))
    {
        if (shared && m_pShareGroup->Acquire(CShareGroup::kBuffer, m_Name.c_str(), &m_nVertexBuffer))
            return;
        glGenBuffers(1, &m_nVertexBuffer);
        if (shared && m_nVertexBuffer)
            m_pShareGroup->Add(CShareGroup::kBuffer, m_Name.c_str(), m_nVertexBuffer);
    }
    if (m_nVertexBuffer != 0)
    {
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(m_nDrawVertexCount * sizeof(SCustomVertex));
        glBindBuffer(GL_ARRAY_BUFFER, m_nVertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        void* mapped = bytes > 0 ? glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY) : nullptr;
        if (mapped)
            _BuildDrawVertices(static_cast<SCustomVertex*>(mapped));
        const bool ok = bytes == 0 || (mapped && glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE);
        if (!ok)
        {
            // No mapping, or its contents were lost: upload a copy instead.
            std::vector<SCustomVertex> copy(m_nDrawVertexCount);
            _BuildDrawVertices(copy.data());
            glBufferData(GL_ARRAY_BUFFER, bytes, copy.data(), GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    m_DrawVertices.resize(m_nDrawVertexCount);
    _BuildDrawVertices(m_DrawVertices.data());
}

std::vector<CTerrain::SCustomVertex> CTerrain::ReadDrawVertices() const
{
    if (m_nVertexBuffer == 0)
        return m_DrawVertices;
    std::vector<SCustomVertex> out(m_nDrawVertexCount);
    glBindBuffer(GL_ARRAY_BUFFER, m_nVertexBuffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(out.size() * sizeof(SCustomVertex)), out.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

// Fills each batch's slots with the runs of the cells that can be seen,
// nearest cell first.
void CTerrain::_SelectCells()
{
    // Nothing prepared (never loaded, or the last load failed): no cell.
    if (m_pMesh->m_CellFirstRun.size() != static_cast<size_t>(kCellCount) + 1)
    {
        std::fill(m_BatchSlotsUsed.begin(), m_BatchSlotsUsed.end(), 0);
        return;
    }
    GLfloat proj[16], view[16];
    glGetFloatv(GL_PROJECTION_MATRIX, proj);
    glGetFloatv(GL_MODELVIEW_MATRIX, view);
    double clip[16];  // projection x model-view, column-major
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(proj[k * 4 + r]) * view[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    // The six planes of the view volume, w + x >= 0, w - x >= 0 and so on.
    double planes[6][4];
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 4; ++c)
        {
            planes[2 * i][c] = clip[c * 4 + 3] + clip[c * 4 + i];
            planes[2 * i + 1][c] = clip[c * 4 + 3] - clip[c * 4 + i];
        }

    int visible = 0;
    for (int cell = 0; cell < kCellCount; ++cell)
    {
        if (m_pMesh->m_CellFirstRun[cell] == m_pMesh->m_CellFirstRun[cell + 1])
            continue;
        const float* box = &m_pMesh->m_CellBounds[static_cast<size_t>(cell) * 6];
        bool inside = true;
        for (int p = 0; p < 6 && inside; ++p)
        {
            // The corner of the box farthest along the plane's normal.
            const double* pl = planes[p];
            const double d = pl[0] * (pl[0] >= 0 ? box[3] : box[0]) + pl[1] * (pl[1] >= 0 ? box[4] : box[1]) +
                             pl[2] * (pl[2] >= 0 ? box[5] : box[2]) + pl[3];
            inside = d >= 0.0;
        }
        if (!inside)
            continue;
        const double cx = 0.5 * (box[0] + box[3]), cy = 0.5 * (box[1] + box[4]), cz = 0.5 * (box[2] + box[5]);
        m_CellDepth[cell] = static_cast<float>(clip[3] * cx + clip[7] * cy + clip[11] * cz + clip[15]);
        m_VisibleCells[visible++] = cell;
    }
    const float* depth = m_CellDepth.data();
    std::sort(m_VisibleCells.begin(), m_VisibleCells.begin() + visible,
              [depth](int a, int b) { return depth[a] < depth[b]; });

    std::fill(m_BatchSlotsUsed.begin(), m_BatchSlotsUsed.end(), 0);
    for (int i = 0; i < visible; ++i)
    {
        const int cell = m_VisibleCells[i];
        for (int r = m_pMesh->m_CellFirstRun[cell]; r < m_pMesh->m_CellFirstRun[cell + 1]; ++r)
        {
            const SCellRun& run = m_pMesh->m_CellRuns[r];
            const int slot = m_pMesh->m_BatchFirstSlot[run.m_nBatch] + m_BatchSlotsUsed[run.m_nBatch]++;
            m_SlotFirst[slot] = run.m_nFirst;
            m_SlotCount[slot] = run.m_nCount;
        }
    }
}
