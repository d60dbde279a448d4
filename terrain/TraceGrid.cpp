// The ray-tracing grid and the ray tests: a ray visits only the grid columns
// it crosses and tests each face at most once per trace, by stamping it with
// the number of the trace (a mailbox).
#include "terrain/TraceGrid.h"

#include "terrain/Terrain.h"

#include <algorithm>

math::vector WorldMin;
math::vector WorldMax;
std::vector<uint32_t> GridArray[TRACE_GRID_SIZE][TRACE_GRID_SIZE];
std::vector<uint32_t> TraceIDArray;
uint32_t TraceID = 0;

namespace
{

// Cell number of a coordinate, computed in single precision and truncated
// toward zero. Values that cannot be a valid cell (NaN, far outside the
// grid) give -1 instead of an out-of-range integer conversion.
int CellOf(float value, float lo, float hi)
{
    const float f = (value - lo) * static_cast<float>(TRACE_GRID_SIZE) / (hi - lo);
    if (!(f > -1.0f && f < static_cast<float>(TRACE_GRID_SIZE + 1)))
        return -1;
    return static_cast<int>(f);
}

bool IsValidCell(int column, int row)
{
    return column >= 0 && column < TRACE_GRID_SIZE && row >= 0 && row < TRACE_GRID_SIZE;
}

}  // namespace

// Builds the grid once per process: a later load with the same number of
// faces (the same canyon for a new scene) keeps the grid that is there.
void CTerrain::_TraceInit()
{
    const size_t n = m_pMesh->m_Faces.size();
    if (TraceIDArray.size() == n)
        return;

    for (auto& row : GridArray)
        for (auto& cell : row)
            cell.clear();
    TraceIDArray.assign(n, 0u);
    TraceID = 0;

    WorldMin = m_pMesh->m_Vertices[0].m_Pos;
    WorldMax = m_pMesh->m_Vertices[0].m_Pos;
    for (const SVertex& v : m_pMesh->m_Vertices)
    {
        WorldMin.x = std::min(WorldMin.x, v.m_Pos.x);
        WorldMin.y = std::min(WorldMin.y, v.m_Pos.y);
        WorldMax.x = std::max(WorldMax.x, v.m_Pos.x);
        WorldMax.y = std::max(WorldMax.y, v.m_Pos.y);
    }

    // Each face goes into every cell its bounding rectangle touches, plus one
    // more column and row on the high side.
    for (size_t i = 0; i < n; ++i)
    {
        const SFace& f = m_pMesh->m_Faces[i];
        const math::vector& a = m_pMesh->m_Vertices[f.m_nIndices[0]].m_Pos;
        const math::vector& b = m_pMesh->m_Vertices[f.m_nIndices[1]].m_Pos;
        const math::vector& c = m_pMesh->m_Vertices[f.m_nIndices[2]].m_Pos;
        const float minX = std::min(std::min(a.x, b.x), c.x), maxX = std::max(std::max(a.x, b.x), c.x);
        const float minY = std::min(std::min(a.y, b.y), c.y), maxY = std::max(std::max(a.y, b.y), c.y);

        const int col0 = CellOf(minX, WorldMin.x, WorldMax.x);
        const int col1 = CellOf(maxX, WorldMin.x, WorldMax.x) + 1;
        const int row0 = CellOf(minY, WorldMin.y, WorldMax.y);
        const int row1 = CellOf(maxY, WorldMin.y, WorldMax.y) + 1;
        for (int row = std::max(row0, 0); row <= std::min(row1, TRACE_GRID_SIZE - 1); ++row)
            for (int col = std::max(col0, 0); col <= std::min(col1, TRACE_GRID_SIZE - 1); ++col)
                GridArray[row][col].push_back(static_cast<uint32_t>(i));
    }
    // The lists stay for the life of the process: drop the slack of growth.
    for (auto& row : GridArray)
        for (auto& cell : row)
            cell.shrink_to_fit();
}

bool CTerrain::TraceRay(const math::vector& start, const math::vector& dir)
{
    ++TraceID;

    const int cx = CellOf(start.x, WorldMin.x, WorldMax.x);
    const int cy = CellOf(start.y, WorldMin.y, WorldMax.y);
    if (!IsValidCell(cx, cy))
        return false;

    // Tests the faces of one cell not yet tested in this trace.
    auto testCell = [&](int column, int row) {
        if (!IsValidCell(column, row))
            return false;
        for (uint32_t f : GridArray[row][column])
        {
            if (f >= TraceIDArray.size() || f >= m_pMesh->m_Faces.size() || TraceIDArray[f] == TraceID)
                continue;
            TraceIDArray[f] = TraceID;
            const SFace& face = m_pMesh->m_Faces[f];
            math::vector a = m_pMesh->m_Vertices[face.m_nIndices[0]].m_Pos;
            math::vector b = m_pMesh->m_Vertices[face.m_nIndices[1]].m_Pos;
            math::vector c = m_pMesh->m_Vertices[face.m_nIndices[2]].m_Pos;
            if (RayTriTest(start, dir, a, b, c))
                return true;
        }
        return false;
    };

    // At every grid line the ray crosses, test the cell it leaves there:
    // column lines first, then row lines, each in ascending order.
    const float spanX = WorldMax.x - WorldMin.x, spanY = WorldMax.y - WorldMin.y;
    if (dir.x != 0.0f)
    {
        const int first = dir.x > 0.0f ? cx + 1 : 0, last = dir.x > 0.0f ? TRACE_GRID_SIZE : cx;
        for (int g = first; g <= last; ++g)
        {
            const float t = ((g * spanX / TRACE_GRID_SIZE + WorldMin.x) - start.x) / dir.x;
            if (!(t > 0.0f))
                continue;
            const int row = CellOf(start.y + t * dir.y, WorldMin.y, WorldMax.y);
            const int column = dir.x > 0.0f ? g - 1 : g;
            if (testCell(column, row))
                return true;
        }
    }
    if (dir.y != 0.0f)
    {
        const int first = dir.y > 0.0f ? cy + 1 : 0, last = dir.y > 0.0f ? TRACE_GRID_SIZE : cy;
        for (int g = first; g <= last; ++g)
        {
            const float t = ((g * spanY / TRACE_GRID_SIZE + WorldMin.y) - start.y) / dir.y;
            if (!(t > 0.0f))
                continue;
            const int column = CellOf(start.x + t * dir.x, WorldMin.x, WorldMax.x);
            const int row = dir.y > 0.0f ? g - 1 : g;
            if (testCell(column, row))
                return true;
        }
    }
    return false;
}

bool RayTriTest(const math::vector& orig, const math::vector& dir, math::vector& A, math::vector& B,
                math::vector& C)
{
    const math::vector e1 = B - A;
    const math::vector e2 = C - A;
    const math::vector p = math::cross(dir, e2);
    const float det = math::dot(e1, p);
    // Rejects back sides, near-parallel rays and tiny triangles at once.
    if (static_cast<double>(det) < 0.01)
        return false;

    const float inv = 1.0f / det;
    const math::vector s = orig - A;
    const float u = math::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;

    const math::vector q = math::cross(s, e1);
    const float v = math::dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;

    const float t = math::dot(e2, q) * inv;
    return static_cast<double>(t) >= 0.01;
}
