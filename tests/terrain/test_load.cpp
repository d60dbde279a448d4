// Parsing the terrain text: what loads, what fails, and what is stored.
#include "TerrainFixture.h"

#include <cctype>
#include <ostream>
#include <string>

namespace
{

struct SParseCase
{
    const char* m_pName;
    std::string m_Text;
    bool m_bLoads;
};

// Test names carry the case's name; print that, not the record's bytes.
void PrintTo(const SParseCase& c, std::ostream* os)
{
    *os << c.m_pName;
}

const std::string S = kShaders, V = kVertices, F = kFaces;

const SParseCase kParseCases[] = {
    {"minimal", S + V + F, true},
    {"keywords in any case",
     "SHADERS {\n 0 rock.jpg\n}\nVertices {\n 0 0 0 0 0 1 0 0 0\n 300 0 0 0 0 1 1 0 0\n 0 300 0 0 0 1 0 1 0\n}\n"
     "FaCeS {\n 0 1 2 0\n}\nShadowFaces {\n 0 0 -1\n}\n",
     true},
    {"sections in any order", F + V + S, true},
    {"foreign top-level tokens skipped", "version 2 nodes 0 joint 1 end } { 17 -3.5\n" + S + V + F, true},
    {"no shaders", V + F, false},
    {"no vertices", S + F, false},
    {"no faces", S + V, false},
    {"empty faces section", S + V + "faces {\n}\n", false},
    {"empty file", "", false},
    {"keyword without brace", "shaders\n 0 rock.jpg\n}\n" + V + F, false},
    {"brace glued to keyword", "shaders{\n 0 rock.jpg\n}\n" + V + F, false},
    {"data ends inside a vertex", S + F + "vertices {\n 0 0 0 0 0 1 0 0\n", false},
    {"data ends inside a face", S + V + "faces {\n 0 1 2", false},
    {"data ends before the closing brace", S + V + "faces {\n 0 1 2 0\n", false},
    {"data ends after a keyword", S + V + F + "shadows", false},
    {"token too long ends the data early", S + V + std::string(300, 'x') + "\n" + F, false},
    {"token too long after every section", S + V + F + std::string(300, 'x'), true},
    {"vertex index past the end", S + V + "faces {\n 0 1 3 0\n}\n", false},
    {"negative vertex index", S + V + "faces {\n -1 1 2 0\n}\n", false},
    {"shader index past the end", S + V + "faces {\n 0 1 2 1\n}\n", false},
    {"negative shader index", S + V + "faces {\n 0 1 2 -1\n}\n", false},
    {"shadow page that does not exist", S + V + F + "shadowfaces {\n 0 0 0\n}\n", false},
    {"shadow index below -1", S + V + F + "shadows {\n 0 s.png\n}\nshadowfaces {\n 0 0 -2\n}\n", false},
    {"explicit no shadow page", S + V + F + "shadowfaces {\n 4 4 -1\n}\n", true},
    {"all vertices on one x",
     S + "vertices {\n 5 0 0 0 0 1 0 0 0\n 5 300 0 0 0 1 1 0 0\n 5 0 300 0 0 1 0 1 0\n}\n" + F, false},
    {"all vertices on one y",
     S + "vertices {\n 0 7 0 0 0 1 0 0 0\n 300 7 0 0 0 1 1 0 0\n 0 7 300 0 0 1 0 1 0\n}\n" + F, false},
    // Positions must be finite: 1e39 is infinite as a float, and NaN is
    // unequal to everything, so it would pass for a spread.
    {"vertex beyond the float range",
     S + "vertices {\n 0 0 0 0 0 1 0 0 0\n 1e39 0 0 0 0 1 1 0 0\n 0 300 0 0 0 1 0 1 0\n}\n" + F, false},
    {"infinite coordinate",
     S + "vertices {\n 0 0 0 0 0 1 0 0 0\n 300 0 -inf 0 0 1 1 0 0\n 0 300 0 0 0 1 0 1 0\n}\n" + F, false},
    {"NaN as the only spread",
     S + "vertices {\n 5 0 0 0 0 1 0 0 0\n nan 300 0 0 0 1 1 0 0\n 5 0 300 0 0 1 0 1 0\n}\n" + F, false},
    {"NaN height", S + "vertices {\n 0 0 nan 0 0 1 0 0 0\n 300 0 0 0 0 1 1 0 0\n 0 300 0 0 0 1 0 1 0\n}\n" + F,
     false},
    // Huge but finite coordinates load, however little of the grid they use.
    {"vertices near the float limits",
     S + "vertices {\n -3e38 0 0 0 0 1 0 0 0\n 3e38 0 0 0 0 1 1 0 0\n 0 1e38 0 0 0 1 0 1 0\n}\n" + F, true},
    {"vertex at 1e38",
     S + "vertices {\n 0 0 0 0 0 1 0 0 0\n 1e38 0 0 0 0 1 1 0 0\n 0 300 0 0 0 1 0 1 0\n}\n" + F, true},
};

class TerrainParse : public TerrainTest, public ::testing::WithParamInterface<SParseCase>
{
};

}  // namespace

TEST_P(TerrainParse, LoadsOrFails)
{
    EXPECT_EQ(LoadText(GetParam().m_Text), GetParam().m_bLoads);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerrainParse, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<SParseCase>& info) {
                             std::string name;
                             for (const char* p = info.param.m_pName; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(TerrainTest, FailsWithoutServicesOrEntry)
{
    ASSERT_TRUE(LoadText(S + V + F));
    EXPECT_FALSE(m_Terrain.Load("models/canyon.smd", nullptr));
    EXPECT_FALSE(m_Terrain.Load("models/nothing.smd", &m_Sys));
    m_Terrain.Draw();  // after a failed load, and never loaded: nothing to draw
    CTerrain fresh;
    fresh.Draw();
}

// A failed load after a good one leaves nothing to draw: the sorted faces,
// the batches and the draw vertices of the first load would otherwise point
// into a face list that the second load has emptied and refilled. Whether
// the parse, the mesh check or a texture fails, the lists are empty and a
// draw touches nothing.
TEST_F(TerrainTest, FailedLoadAfterAGoodOneLeavesNothingToDraw)
{
    const std::string many = "faces {\n" + [] {
        std::string faces;
        for (int i = 0; i < 100; ++i)
            faces += " 0 1 2 0\n";
        return faces;
    }() + "}\n";
    const std::string failures[] = {
        S + V + many + "shadows {",                       // the parse fails
        S + V + many + "faces {\n 0 1 9 0\n}\n",          // the mesh check fails
        "shaders {\n 0 gone.jpg\n}\n" + V + many,          // a texture is missing
    };
    m_Sys.m_Missing.insert("gone.jpg");
    for (const std::string& text : failures)
    {
        ASSERT_TRUE(LoadText(S + V + F + F));
        ASSERT_EQ(m_Terrain.SortedFaces().size(), 2u);
        EXPECT_FALSE(LoadText(text));
        EXPECT_TRUE(m_Terrain.SortedFaces().empty());
        EXPECT_TRUE(m_Terrain.Batches().empty());
        EXPECT_TRUE(m_Terrain.ReadDrawVertices().empty());
        m_Terrain.Draw();
    }
}

// The example terrain: two shaders (one hidden), a shadow page, a triangle
// whose shadow rectangle begins at texel (16, 40).
TEST_F(TerrainTest, StoresTheExample)
{
    ASSERT_TRUE(LoadText("shaders {\n 0 rock.jpg\n 1 #blocker\n}\n"
                         "shadows {\n 0 shadow0.png\n}\n"
                         "vertices {\n"
                         " 0 0 0 0 0 1 0 0 0\n"
                         " 300 0 0 0 0 1 1 0 0\n"
                         " 0 300 0 0 0 1 0.25 1 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n}\n"
                         "shadowfaces {\n 16 40 0\n}\n"));
    ASSERT_EQ(m_Terrain.Shaders().size(), 2u);
    EXPECT_EQ(m_Terrain.Shaders()[0].m_Name, "rock.jpg");
    EXPECT_FALSE(m_Terrain.Shaders()[0].m_bHidden);
    EXPECT_EQ(m_Terrain.Shaders()[1].m_Name, "#blocker");
    EXPECT_TRUE(m_Terrain.Shaders()[1].m_bHidden);
    ASSERT_EQ(m_Terrain.Shadows().size(), 1u);
    EXPECT_EQ(m_Terrain.Shadows()[0].m_Name, "shadow0.png");

    ASSERT_EQ(m_Terrain.Vertices().size(), 3u);
    const CTerrain::SVertex& v1 = m_Terrain.Vertices()[1];
    EXPECT_FLOAT_EQ(v1.m_Pos.x, 300.0f);
    EXPECT_FLOAT_EQ(v1.m_fU, 0.0f);
    EXPECT_FLOAT_EQ(v1.m_fV, 1.0f);
    EXPECT_FLOAT_EQ(m_Terrain.Vertices()[2].m_fU, 0.75f);
    EXPECT_FLOAT_EQ(m_Terrain.Vertices()[2].m_fV, 0.0f);

    ASSERT_EQ(m_Terrain.Faces().size(), 1u);
    const CTerrain::SFace& f = m_Terrain.Faces()[0];
    EXPECT_EQ(f.m_nIndices[0], 0);
    EXPECT_EQ(f.m_nIndices[1], 1);
    EXPECT_EQ(f.m_nIndices[2], 2);
    EXPECT_EQ(f.m_nShader, 0);
    EXPECT_EQ(f.m_nTileX, 16);
    EXPECT_EQ(f.m_nTileY, 40);
    EXPECT_EQ(f.m_nShadow, 0);
}

TEST_F(TerrainTest, ShadowFacesApplyOnlyToFacesAlreadyRead)
{
    const std::string faces2 = "faces {\n 0 1 2 0\n 0 1 2 0\n}\n";
    const std::string shadows = "shadows {\n 0 s0.png\n 1 s1.png\n}\n";

    // Before "faces": no face exists yet, so nothing is set.
    ASSERT_TRUE(LoadText(S + V + shadows + "shadowfaces {\n 3 4 1\n}\n" + faces2));
    for (const CTerrain::SFace& f : m_Terrain.Faces())
    {
        EXPECT_EQ(f.m_nShadow, -1);
        EXPECT_EQ(f.m_nTileX, 0);
        EXPECT_EQ(f.m_nTileY, 0);
    }

    // More entries than faces: the extra ones are dropped. A second section
    // starts again at face 0.
    ASSERT_TRUE(LoadText(S + V + shadows + faces2 + "shadowfaces {\n 1 2 0\n 3 4 1\n 5 6 9\n}\n" +
                         "shadowfaces {\n 7 8 1\n}\n"));
    ASSERT_EQ(m_Terrain.Faces().size(), 2u);
    EXPECT_EQ(m_Terrain.Faces()[0].m_nTileX, 7);
    EXPECT_EQ(m_Terrain.Faces()[0].m_nTileY, 8);
    EXPECT_EQ(m_Terrain.Faces()[0].m_nShadow, 1);
    EXPECT_EQ(m_Terrain.Faces()[1].m_nTileX, 3);
    EXPECT_EQ(m_Terrain.Faces()[1].m_nShadow, 1);
}

TEST_F(TerrainTest, RepeatedSectionsAppend)
{
    // The second vertex section continues the numbering: face 1 uses vertex 3.
    ASSERT_TRUE(LoadText(S + V + "shaders {\n 0 sand.jpg\n}\n" + "vertices {\n 300 300 10 0 0 1 0 0 0\n}\n" + F +
                         "faces {\n 1 3 2 1\n}\n"));
    ASSERT_EQ(m_Terrain.Shaders().size(), 2u);
    EXPECT_EQ(m_Terrain.Shaders()[1].m_Name, "sand.jpg");
    ASSERT_EQ(m_Terrain.Vertices().size(), 4u);
    EXPECT_FLOAT_EQ(m_Terrain.Vertices()[3].m_Pos.z, 10.0f);
    ASSERT_EQ(m_Terrain.Faces().size(), 2u);
    EXPECT_EQ(m_Terrain.Faces()[1].m_nIndices[1], 3);

    // A new load starts from empty lists.
    ASSERT_TRUE(LoadText(S + V + F));
    EXPECT_EQ(m_Terrain.Shaders().size(), 1u);
    EXPECT_EQ(m_Terrain.Vertices().size(), 3u);
    EXPECT_EQ(m_Terrain.Faces().size(), 1u);
}

TEST_F(TerrainTest, HiddenShadersAreThoseStartingWithHash)
{
    ASSERT_TRUE(LoadText("shaders {\n 0 # \n 1 #sky\n 2 a#b.jpg\n}\n" + V +
                         "faces {\n 0 1 2 0\n 0 1 2 1\n 0 1 2 2\n}\n"));
    EXPECT_TRUE(m_Terrain.Shaders()[0].m_bHidden);
    EXPECT_TRUE(m_Terrain.Shaders()[1].m_bHidden);
    EXPECT_FALSE(m_Terrain.Shaders()[2].m_bHidden);
    // Hidden shaders have no texture and none is asked for.
    EXPECT_EQ(m_Terrain.Shaders()[0].m_nTexture, 0u);
    EXPECT_EQ(m_Sys.Find("#"), nullptr);
    EXPECT_EQ(m_Sys.Find("#sky"), nullptr);
    EXPECT_NE(m_Sys.Find("a#b.jpg"), nullptr);
}
