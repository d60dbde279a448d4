// Ray tests: the triangle test on its own, and traces through the grid over
// a small ground of two upward triangles covering x, y in 0 .. 3000 (cells
// 60 units wide).
#include "TerrainFixture.h"

#include <string>

namespace
{

struct SRayCase
{
    const char* m_pName;
    math::vector m_Orig, m_Dir;
    bool m_bHit;
};

std::string Ground(const char* shader = "rock.jpg")
{
    return std::string("shaders {\n 0 ") + shader +
           "\n}\n"
           "vertices {\n"
           " 0 0 0 0 0 1 0 0 0\n"
           " 3000 0 0 0 0 1 0 0 0\n"
           " 3000 3000 0 0 0 1 0 0 0\n"
           " 0 3000 0 0 0 1 0 0 0\n"
           "}\n"
           "faces {\n 0 1 2 0\n 0 2 3 0\n}\n";
}

}  // namespace

TEST(RayTriTest, FrontHitsOnly)
{
    math::vector a(0, 0, 0), b(300, 0, 0), c(0, 300, 0);
    const SRayCase cases[] = {
        {"from above, down", {100, 100, 50}, {0, 0, -1}, true},
        {"triangle behind the origin", {100, 100, -50}, {0, 0, -1}, false},
        {"from below: back side", {100, 100, -50}, {0, 0, 1}, false},
        {"origin on the triangle", {100, 100, 0}, {0, 0, -1}, false},
        {"just beyond the minimum distance", {100, 100, 0.02f}, {0, 0, -1}, true},
        {"beside the hypotenuse", {160, 160, 50}, {0, 0, -1}, false},
        {"beside an edge", {-1, 100, 50}, {0, 0, -1}, false},
        {"on a corner", {0, 0, 50}, {0, 0, -1}, true},
        {"parallel to the plane", {100, 100, 50}, {1, 0, 0}, false},
        {"slanted, long direction", {-1000, 100, 1000}, {1100, 0, -1000}, true},
    };
    for (const SRayCase& r : cases)
        EXPECT_EQ(RayTriTest(r.m_Orig, r.m_Dir, a, b, c), r.m_bHit) << r.m_pName;
}

TEST_F(TerrainTest, TraceRayThroughTheGrid)
{
    ASSERT_TRUE(LoadText(Ground()));
    EXPECT_FLOAT_EQ(WorldMin.x, 0.0f);
    EXPECT_FLOAT_EQ(WorldMax.y, 3000.0f);

    const SRayCase cases[] = {
        {"down onto the ground", {1500, 1500, 100}, {-0.5f, -0.5f, -0.5f}, true},
        {"far across before landing", {2900, 2900, 2000}, {-0.5f, -0.5f, -0.5f}, true},
        {"along +x and +y", {100, 100, 1000}, {1, 2, -1}, true},
        {"only along x", {100, 1500, 10}, {1, 0, -0.01f}, true},
        {"only along y", {1500, 2900, 10}, {0, -1, -0.01f}, true},
        {"up, toward the sun", {1500, 1500, 100}, {-0.5f, -0.5f, 0.5f}, false},
        {"from below: back sides", {1500, 1500, -100}, {0.5f, 0.5f, 0.5f}, false},
        {"origin on the ground", {1500, 1500, 0}, {0.001f, 0.001f, -1}, false},
        {"vertical ray", {1500, 1500, 100}, {0, 0, -1}, false},
        {"start at WorldMax.x", {3000, 1500, 100}, {-1, 0, -0.5f}, false},
        {"start at WorldMax.y", {1500, 3000, 100}, {0, -1, -0.5f}, false},
        {"start two cells below WorldMin.x", {-120, 1500, 100}, {1, 0, -0.05f}, false},
        {"start half a cell below WorldMin.y: still cell 0", {1500, -30, 100}, {0, 1, -0.05f}, true},
        {"misses past the edge", {2900, 1500, 100}, {1, 0, -0.001f}, false},
    };
    for (const SRayCase& r : cases)
        EXPECT_EQ(m_Terrain.TraceRay(r.m_Orig, r.m_Dir), r.m_bHit) << r.m_pName;
}

// One small upward triangle in cell (25, 25) of a 3000 x 3000 grid (the
// extent comes from two vertices no face uses): rays from every side, 1000
// units away, must reach its cell and no other cell may be taken for it.
TEST_F(TerrainTest, FindsASmallFaceFromEverySide)
{
    ASSERT_TRUE(LoadText("shaders {\n 0 rock.jpg\n}\n"
                         "vertices {\n"
                         " 1500 1500 0 0 0 1 0 0 0\n"
                         " 1540 1500 0 0 0 1 0 0 0\n"
                         " 1500 1540 0 0 0 1 0 0 0\n"
                         " 0 0 0 0 0 1 0 0 0\n"
                         " 3000 3000 0 0 0 1 0 0 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n}\n"));
    const math::vector target(1510, 1510, 0), beside(1560, 1560, 0);
    const math::vector dirs[] = {{1, 0, -0.1f},    {-1, 0, -0.1f},   {0, 1, -0.1f},     {0, -1, -0.1f},
                                 {1, 1, -0.1f},    {-1, -1, -0.1f},  {1, -1, -0.1f},    {-1, 1, -0.1f},
                                 {0.3f, 1, -0.1f}, {-1, 0.2f, -0.1f}, {1, -0.05f, -0.1f}, {-0.5f, -0.5f, -0.5f}};
    for (const math::vector& d : dirs)
    {
        const math::vector n = math::normalize(d);
        EXPECT_TRUE(m_Terrain.TraceRay(target - n * 1000.0f, d)) << d.x << " " << d.y << " " << d.z;
        EXPECT_FALSE(m_Terrain.TraceRay(beside - n * 1000.0f, d)) << d.x << " " << d.y << " " << d.z;
    }
}

// A ray that starts in the cell of the face it hits, in the first or last
// column or row, finds it only through the outer grid line it leaves by.
TEST_F(TerrainTest, FindsFacesInTheStartCellAtTheGridEdge)
{
    ASSERT_TRUE(LoadText("shaders {\n 0 rock.jpg\n}\n"
                         "vertices {\n"
                         " 2960 1500 0 0 0 1 0 0 0\n 2990 1500 0 0 0 1 0 0 0\n 2960 1530 0 0 0 1 0 0 0\n"
                         " 5 1500 0 0 0 1 0 0 0\n 35 1500 0 0 0 1 0 0 0\n 5 1530 0 0 0 1 0 0 0\n"
                         " 1500 2960 0 0 0 1 0 0 0\n 1530 2960 0 0 0 1 0 0 0\n 1500 2990 0 0 0 1 0 0 0\n"
                         " 1500 5 0 0 0 1 0 0 0\n 1530 5 0 0 0 1 0 0 0\n 1500 35 0 0 0 1 0 0 0\n"
                         " 0 0 0 0 0 1 0 0 0\n 3000 3000 0 0 0 1 0 0 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n 3 4 5 0\n 6 7 8 0\n 9 10 11 0\n}\n"));
    const SRayCase cases[] = {
        {"east, along +x", {2962, 1505, 1}, {1, 0, -0.1f}, true},
        {"west, along -x", {30, 1505, 1}, {-1, 0, -0.1f}, true},
        {"north, along +y", {1505, 2962, 1}, {0, 1, -0.1f}, true},
        {"south, along -y", {1505, 30, 1}, {0, -1, -0.1f}, true},
    };
    for (const SRayCase& r : cases)
        EXPECT_EQ(m_Terrain.TraceRay(r.m_Orig, r.m_Dir), r.m_bHit) << r.m_pName;
}

TEST_F(TerrainTest, HiddenFacesStopRays)
{
    ASSERT_TRUE(LoadText(Ground("#blocker")));
    EXPECT_TRUE(m_Terrain.TraceRay({1500, 1500, 100}, {-0.5f, -0.5f, -0.5f}));
}

// A face is listed in every cell it touches; a trace tests it once and
// stamps it, and a stamped face is not tested again in that trace.
TEST_F(TerrainTest, EachFaceIsTestedOncePerTrace)
{
    ASSERT_TRUE(LoadText(Ground()));
    size_t listed = 0;
    for (auto& row : GridArray)
        for (auto& cell : row)
            for (uint32_t f : cell)
                listed += f == 0;
    EXPECT_GT(listed, 1000u);

    // A long grazing ray that crosses many cells of face 0 and misses.
    EXPECT_FALSE(m_Terrain.TraceRay({10, 5, 1}, {1, 0.1f, 0.00001f}));
    EXPECT_EQ(TraceIDArray[0], TraceID);
    EXPECT_EQ(TraceIDArray[1], TraceID);

    // The next trace would hit face 0 and face 1; with both already stamped
    // with its number, it skips them.
    TraceIDArray[0] = TraceIDArray[1] = TraceID + 1;
    EXPECT_FALSE(m_Terrain.TraceRay({1500, 1500, 100}, {-0.5f, -0.5f, -0.5f}));
    EXPECT_TRUE(m_Terrain.TraceRay({1500, 1500, 100}, {-0.5f, -0.5f, -0.5f}));
}

TEST_F(TerrainTest, GridListsFacesOverTheirRectanglePlusOne)
{
    // A small triangle in cell (0, 0) of a 3000 x 3000 terrain; the other
    // face only spans the extent.
    ASSERT_TRUE(LoadText("shaders {\n 0 rock.jpg\n}\n"
                         "vertices {\n"
                         " 10 10 0 0 0 1 0 0 0\n"
                         " 50 10 0 0 0 1 0 0 0\n"
                         " 10 50 0 0 0 1 0 0 0\n"
                         " 0 0 -5 0 0 1 0 0 0\n"
                         " 3000 3000 -5 0 0 1 0 0 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n 3 4 0 0\n}\n"));
    for (int row = 0; row < TRACE_GRID_SIZE; ++row)
        for (int col = 0; col < TRACE_GRID_SIZE; ++col)
        {
            const auto& cell = GridArray[row][col];
            const bool listed = !cell.empty() && cell[0] == 0;
            EXPECT_EQ(listed, row <= 1 && col <= 1) << row << "," << col;
        }
}

TEST_F(TerrainTest, GridIsKeptForTheSameFaceCount)
{
    ASSERT_TRUE(LoadText(Ground()));
    const uint32_t traces = (m_Terrain.TraceRay({1500, 1500, 100}, {-1, -1, -1}), TraceID);

    // Same number of faces far away, as when the canyon is loaded again for
    // a new scene: the grid of the first load stays as it was.
    ASSERT_TRUE(LoadText("shaders {\n 0 rock.jpg\n}\n"
                         "vertices {\n"
                         " 100000 0 0 0 0 1 0 0 0\n"
                         " 103000 0 0 0 0 1 0 0 0\n"
                         " 103000 3000 0 0 0 1 0 0 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n 0 1 2 0\n}\n"));
    EXPECT_EQ(WorldMin.x, 0.0f);
    EXPECT_EQ(WorldMax.x, 3000.0f);
    EXPECT_EQ(TraceID, traces);

    // A different number of faces rebuilds it.
    ASSERT_TRUE(LoadText(Ground() + "faces {\n 0 1 2 0\n}\n"));
    EXPECT_EQ(TraceID, 0u);
    EXPECT_EQ(TraceIDArray.size(), 3u);
}
