// Preparation for drawing: sorting into batches, the interleaved vertex
// array, shadow-page coordinates and the textures asked for.
#include "TerrainFixture.h"

#include "support/PeakMemory.h"
#include "resources/Anisotropy.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <string>

namespace
{

// Loads small terrain texts and compares the state left in m_Terrain with values worked out by
// hand. Most tests go through LoadText, then read the batches, faces and draw vertices back; the
// texture tests also look at m_Sys, which records what was asked for by name and can be told to
// lack a file. The anisotropy tests steer the loader through an environment variable, so each sets
// it before the call that reads it and clears it afterwards. S, V and F are the stock sections
// that a test joins with its own.
const std::string S = kShaders, V = kVertices, F = kFaces;

}  // namespace

TEST_F(TerrainTest, SortsFacesIntoBatchesByShaderThenShadow)
{
    // Faces keyed (shader, shadow) = (1, 0), (0, 0), (1, 0), (0, -1).
    ASSERT_TRUE(LoadText("shaders {\n 0 a.jpg\n 1 b.jpg\n}\nshadows {\n 0 s.png\n}\n" + V +
                         "faces {\n 0 1 2 1\n 0 1 2 0\n 1 2 0 1\n 0 1 2 0\n}\n"
                         "shadowfaces {\n 0 0 0\n 0 0 0\n 0 0 0\n 0 0 -1\n}\n"));
    const auto& batches = m_Terrain.Batches();
    ASSERT_EQ(batches.size(), 3u);
    // Columns are first face, last face (inclusive), shader and shadow. File face 3 with key (0,
    // -1) sorts first, then face 1 with (0, 0), then faces 0 and 2, which share (1, 0) and so form
    // one batch over positions 2 to 3.
    const int expected[3][4] = {{0, 0, 0, -1}, {1, 1, 0, 0}, {2, 3, 1, 0}};
    for (int b = 0; b < 3; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(batches[b].m_nFirstFace, expected[b][0]);
        EXPECT_EQ(batches[b].m_nLastFace, expected[b][1]);
        EXPECT_EQ(batches[b].m_nShader, expected[b][2]);
        EXPECT_EQ(batches[b].m_nShadow, expected[b][3]);
    }

    // Three draw vertices per sorted face, in corner order, from that face.
    const auto& sorted = m_Terrain.SortedFaces();
    const auto& draw = m_Terrain.ReadDrawVertices();
    ASSERT_EQ(sorted.size(), 4u);
    ASSERT_EQ(draw.size(), 12u);
    // The callback takes pointers to the array's elements, which are pointers themselves, as qsort
    // passes them. Neighbours with equal keys are allowed, hence "at most 0" rather than "below
    // 0".
    for (size_t k = 1; k < sorted.size(); ++k)
        EXPECT_LE(_FaceSortCallback(&sorted[k - 1], &sorted[k]), 0) << k;
    for (size_t k = 0; k < sorted.size(); ++k)
        for (int c = 0; c < 3; ++c)
        {
            // Draw vertices are not shared between faces: corner c of sorted face k sits at k * 3
            // + c, so face 2, corner 1 is draw vertex 7.
            const CTerrain::SVertex& v = m_Terrain.Vertices()[sorted[k]->m_nIndices[c]];
            const CTerrain::SCustomVertex& d = draw[k * 3 + c];
            EXPECT_EQ(d.m_Pos[0], v.m_Pos.x);
            EXPECT_EQ(d.m_Pos[1], v.m_Pos.y);
            EXPECT_EQ(d.m_BaseTC[0], v.m_fU);
            EXPECT_EQ(d.m_ShadowTC[0], sorted[k]->m_ShadowTC[c * 2]);
            EXPECT_EQ(d.m_ShadowTC[1], sorted[k]->m_ShadowTC[c * 2 + 1]);
        }
    // Three floats of position and three pairs of texture coordinates, 3 + 3 * 2 = 9, with no
    // padding between them.
    EXPECT_EQ(sizeof(CTerrain::SCustomVertex), 9 * sizeof(float));
}

// The sort's tables follow the lists, not their product: 4,000 shaders and
// 4,000 shadow pages (one texture each, by name) with one face that uses
// the last of both take a few hundred kilobytes, not 64 MB.
TEST_F(TerrainTest, SortingTakesMemoryInProportionToTheFile)
{
    std::string text = "shaders {";
    for (int i = 0; i < 4000; ++i)
        text += " 0 a";
    text += " }\nshadows {";
    for (int i = 0; i < 4000; ++i)
        text += " 0 s";
    // Index 3999 is the last of the 4,000 entries in both lists. A table with a slot for each pair
    // would need 4,000 * 4,000 = 16 million entries, or 64 MB at four bytes each.
    text += " }\n" + V + "faces { 0 1 2 3999 }\nshadowfaces { 0 0 3999 }\n";
    // The pack is built and opened here so that the measured call below covers the load alone,
    // without the cost of writing the file.
    m_pPack.reset(new CTestPack({{"models/canyon.smd", text}}));
    ASSERT_TRUE(m_pPack->Ok() && CPackReader::Init(m_pPack->Path().c_str()));
    bool ok = false;
    // The result leaves the lambda through ok, because an ASSERT inside it would return from the
    // lambda only and let the test go on.
    const size_t growth = PeakGrowthDuring([&] { ok = m_Terrain.Load("models/canyon.smd", &m_Sys); });
    EXPECT_TRUE(ok);
    EXPECT_LT(growth, 8u << 20);
    ASSERT_EQ(m_Terrain.Batches().size(), 1u);
    EXPECT_EQ(m_Terrain.Batches()[0].m_nShader, 3999);
    EXPECT_EQ(m_Terrain.Batches()[0].m_nShadow, 3999);
}

TEST_F(TerrainTest, OneShaderAndPageGiveOneBatch)
{
    // The three faces list the same corners in a different order; only shader and shadow page
    // decide the batch, so they stay together.
    ASSERT_TRUE(LoadText(S + V + "shadows {\n 0 s.png\n}\nfaces {\n 0 1 2 0\n 1 2 0 0\n 2 0 1 0\n}\n" +
                         "shadowfaces {\n 0 0 0\n 0 0 0\n 0 0 0\n}\n"));
    ASSERT_EQ(m_Terrain.Batches().size(), 1u);
    EXPECT_EQ(m_Terrain.Batches()[0].m_nFirstFace, 0);
    EXPECT_EQ(m_Terrain.Batches()[0].m_nLastFace, 2);
}

// Each face is projected onto the coordinate plane most nearly parallel to
// it, 150 units per texel, 1.5 texels inside its tile of a 1024-texel page.
TEST_F(TerrainTest, ShadowCoordinatesFollowTheFacePlane)
{
    // Face 0 has x from 100 to 400 and tile corner (16, 40). Its first corner lands at 16 + 1.5 =
    // 17.5 texels, and the second, 300 units on, at 17.5 + 300 / 150 = 19.5. Page -1 means no
    // shadow page, yet the coordinates are still worked out.
    ASSERT_TRUE(LoadText(S +
                         "vertices {\n"
                         // z = 10 plane, shifted so the minimum is not 0
                         " 100 200 10 0 0 1 0 0 0\n"
                         " 400 200 10 0 0 1 0 0 0\n"
                         " 100 350 10 0 0 1 0 0 0\n"
                         // x = 50 plane
                         " 50 0 0 0 0 1 0 0 0\n"
                         " 50 300 0 0 0 1 0 0 0\n"
                         " 50 0 150 0 0 1 0 0 0\n"
                         // y = 70 plane
                         " 0 70 0 0 0 1 0 0 0\n"
                         " 0 70 450 0 0 1 0 0 0\n"
                         " 300 70 0 0 0 1 0 0 0\n"
                         "}\n"
                         "faces {\n 0 1 2 0\n 3 4 5 0\n 6 7 8 0\n}\n"
                         "shadowfaces {\n 16 40 -1\n 2 3 -1\n 0 0 -1\n}\n"));
    const auto& faces = m_Terrain.Faces();
    const float texel = 1.0f / 1024.0f;
    struct SExpected
    {
        int m_nFace;
        float m_fST[6];
    } expected[] = {
        {0, {17.5f * texel, 41.5f * texel, 19.5f * texel, 41.5f * texel, 17.5f * texel, 42.5f * texel}},  // from x, y
        {1, {3.5f * texel, 4.5f * texel, 5.5f * texel, 4.5f * texel, 3.5f * texel, 5.5f * texel}},        // from y, z
        {2, {1.5f * texel, 1.5f * texel, 1.5f * texel, 4.5f * texel, 3.5f * texel, 1.5f * texel}},        // from x, z
    };
    for (const SExpected& e : expected)
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(faces[e.m_nFace].m_ShadowTC[i], e.m_fST[i]) << "face " << e.m_nFace << " value " << i;
}

TEST_F(TerrainTest, DetailCoordinatesScaleTheBaseOnes)
{
    // File u = 0, v = 0.5 are stored as 1 and 0.5.
    ASSERT_TRUE(LoadText(S + "vertices {\n 0 0 0 0 0 1 0 0.5 0\n 300 0 0 0 0 1 0 0.5 0\n 0 300 0 0 0 1 0 0.5 0\n}\n" + F));
    // All three vertices carry the same u and v, so the first draw vertex will do whichever corner
    // it is. The detail factor is 3.4: 1 * 3.4 = 3.4 and 0.5 * 3.4 = 1.7.
    const CTerrain::SCustomVertex d = m_Terrain.ReadDrawVertices()[0];
    EXPECT_FLOAT_EQ(d.m_BaseTC[0], 1.0f);
    EXPECT_FLOAT_EQ(d.m_BaseTC[1], 0.5f);
    EXPECT_FLOAT_EQ(d.m_DetailTC[0], 3.4f);
    EXPECT_FLOAT_EQ(d.m_DetailTC[1], 1.7f);
}

TEST_F(TerrainTest, AsksForTexturesWithTheRightFiltering)
{
    ASSERT_TRUE(LoadText(S + V + F + "shadows {\n 0 page.png\n}\n"));
    ASSERT_NE(m_Sys.Find("rock.jpg"), nullptr);
    EXPECT_TRUE(m_Sys.Find("rock.jpg")->m_bMipmaps);
    ASSERT_NE(m_Sys.Find("page.png"), nullptr);
    EXPECT_FALSE(m_Sys.Find("page.png")->m_bMipmaps);
    EXPECT_EQ(m_Terrain.Shaders()[0].m_nTexture, m_Sys.m_Textures["rock.jpg"]);
    EXPECT_EQ(m_Terrain.Shadows()[0].m_nTexture, m_Sys.m_Textures["page.png"]);

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    ASSERT_GT(units, 2) << "the detail texture needs a third unit";
    EXPECT_TRUE(m_Terrain.IsDetail());
    ASSERT_NE(m_Sys.Find("textures/details.jpg"), nullptr);
    EXPECT_TRUE(m_Sys.Find("textures/details.jpg")->m_bMipmaps);
    EXPECT_EQ(m_Terrain.DetailTexture(), m_Sys.m_Textures["textures/details.jpg"]);

    // On llvmpipe the textures take no anisotropy unless asked for; asked
    // for, the base and detail textures filter anisotropically (llvmpipe
    // offers it) and the shadow page, drawn flat, does not.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(std::strstr(extensions, "GL_EXT_texture_filter_anisotropic"), nullptr);
    ASSERT_NE(std::strstr(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), "llvmpipe"), nullptr);
    // Starts from 0, a value no texture reports, so a query that fails cannot pass for the default
    // of 1. The texture stays bound afterwards.
    auto anisotropy = [](unsigned int texture) {
        GLfloat a = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &a);
        return a;
    };
    EXPECT_EQ(anisotropy(m_Sys.m_Textures["rock.jpg"]), 1.0f);
    EXPECT_EQ(anisotropy(m_Sys.m_Textures["textures/details.jpg"]), 1.0f);

    // The variable has to be in place before the textures are loaded again; Done first drops the
    // terrain of the first load.
    setenv("KESTRUNE_ANISOTROPY", "8", 1);
    m_Terrain.Done();
    ASSERT_TRUE(LoadText(S + V + F + "shadows {\n 0 page.png\n}\n"));
    unsetenv("KESTRUNE_ANISOTROPY");
    GLfloat most = 0;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    // The driver's limit caps the request: with a limit of 4 the textures would get 4, with 16
    // they get the 8 asked for.
    const float wanted = std::min(8.0f, most);
    EXPECT_EQ(anisotropy(m_Sys.m_Textures["rock.jpg"]), wanted);
    EXPECT_EQ(anisotropy(m_Sys.m_Textures["textures/details.jpg"]), wanted);
    EXPECT_EQ(anisotropy(m_Sys.m_Textures["page.png"]), 1.0f);
}

// KESTRUNE_ANISOTROPY sets the anisotropy for comparisons; what is not a
// number from 1 to 64 leaves the driver's default: 8, or none on llvmpipe.
TEST(Anisotropy, TheEnvironmentOverridesTheDriversDefault)
{
    const char* const kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    // This name contains "LLVM" without being llvmpipe, so a renderer test that looked for "LLVM"
    // alone would wrongly turn filtering off here.
    const char* const kGpu = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)";
    const struct
    {
        const char* m_pValue;
        const char* m_pRenderer;
        float m_fWanted;
    } cases[] = {{nullptr, kGpu, kDefaultAnisotropy}, {nullptr, nullptr, kDefaultAnisotropy},
                 {"", kGpu, kDefaultAnisotropy},      {"1", kGpu, 1.0f},
                 {"4", kGpu, 4.0f},                   {"16", kGpu, 16.0f},
                 {"0", kGpu, kDefaultAnisotropy},     {"65", kGpu, kDefaultAnisotropy},
                 {"4x", kGpu, kDefaultAnisotropy},    {nullptr, kLlvmpipe, 1.0f},
                 {"8", kLlvmpipe, 8.0f},              {"65", kLlvmpipe, 1.0f}};
    for (const auto& c : cases)
    {
        // A null value stands for an unset variable, which is a different case from the empty
        // string. Every pass sets or unsets it, so no case depends on the one before.
        if (c.m_pValue)
            setenv("KESTRUNE_ANISOTROPY", c.m_pValue, 1);
        else
            unsetenv("KESTRUNE_ANISOTROPY");
        EXPECT_EQ(AnisotropyWanted(c.m_pRenderer), c.m_fWanted)
            << (c.m_pValue ? c.m_pValue : "(unset)") << " on " << (c.m_pRenderer ? c.m_pRenderer : "(none)");
    }
    unsetenv("KESTRUNE_ANISOTROPY");
}

TEST_F(TerrainTest, MissingTexturesFailExceptTheDetailMap)
{
    // Without the detail map the load still succeeds, and texture name 0 marks it as absent.
    m_Sys.m_Missing = {"textures/details.jpg"};
    EXPECT_TRUE(LoadText(S + V + F));
    EXPECT_EQ(m_Terrain.DetailTexture(), 0u);

    // Assignment replaces the whole set, so the detail map is available again and the failure can
    // only come from the shader's texture.
    m_Sys.m_Missing = {"rock.jpg"};
    EXPECT_FALSE(LoadText(S + V + F));

    m_Sys.m_Missing = {"page.png"};
    // The shadows section is added because page.png is asked for only when a terrain lists it.
    EXPECT_FALSE(LoadText(S + V + F + "shadows {\n 0 page.png\n}\n"));
}
