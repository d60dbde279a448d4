// Skinned models: parsing and its failures, the bind-pose conversion, the
// shader batches, the model manager's cache, and drawing into a real
// offscreen context (skinning, lighting, texture per batch, culling, state).
#include "anim/Model.h"
#include "anim/ModelManager.h"
#include "resources/PackReader.h"

#include "support/GLSuiteTest.h"
#include "support/TestPack.h"
#include "support/TestSys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
const char* kName = "models/m.smd";

// Two bones: a root at the origin and "arm" 10 along x; frame 1 moves the
// arm 15 along y.
const char* kBones =
    "bones { 0 root -1 1 arm 0 }\n"
    "animation {\n"
    " frame 0 { 0 0 0 0 0 0  10 0 0 0 0 0 }\n"
    " frame 1 { 0 0 0 0 0 0  10 15 0 0 0 0 }\n"
    "}\n";

// A vertex line: position, normal, texture coordinates, bone.
std::string Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v, int bone)
{
    char line[160];
    std::snprintf(line, sizeof(line), " %g %g %g %g %g %g %g %g %d\n", x, y, z, nx, ny, nz, u, v, bone);
    return line;
}

// A square of side 2h around (cx, cy) in the z = 0 plane, counter-clockwise
// seen from +z, as four vertex lines; normal n, bound to bone.
std::string Square(float cx, float cy, float h, const math::vector& n, int bone)
{
    return Vertex(cx - h, cy - h, 0, n.x, n.y, n.z, 0, 0, bone) + Vertex(cx + h, cy - h, 0, n.x, n.y, n.z, 1, 0, bone) +
           Vertex(cx + h, cy + h, 0, n.x, n.y, n.z, 1, 1, bone) + Vertex(cx - h, cy + h, 0, n.x, n.y, n.z, 0, 1, bone);
}

// The two triangles of the square whose first vertex is first.
std::string SquareFaces(int first, int shader)
{
    const std::string a = std::to_string(first), b = std::to_string(first + 1), c = std::to_string(first + 2),
                      d = std::to_string(first + 3), s = std::to_string(shader);
    return " " + a + " " + b + " " + c + " " + s + "\n " + a + " " + c + " " + d + " " + s + "\n";
}

const math::vector kUp(0, 0, 1);

class ModelTest : public TGLSuiteTest<64, 64>
{
protected:
    void TearDown() override { CPackReader::Done(); }

    // Puts the text into a fresh pack under kName.
    void Pack(const std::string& text)
    {
        CPackReader::Done();
        m_pPack.reset(new CTestPack({{kName, text}}));
        ASSERT_TRUE(m_pPack->Ok()) << m_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(m_pPack->Path().c_str()));
    }
    bool LoadText(const std::string& text)
    {
        Pack(text);
        return m_Model.Load(kName, &m_Sys);
    }

    // The camera: one unit per pixel, the origin at the centre, looking down
    // the z axis; the state the scene leaves for the models.
    static void SetOrthoView()
    {
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-32, 32, -32, 32, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCullFace(GL_BACK);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The red channel at a world point (x, y) of the ortho view.
    static int RedAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return CGLTestContext::At(pixels, 64, 32 + x, 32 + y)[0];
    }

    std::unique_ptr<CTestPack> m_pPack;
    CTestSys m_Sys;
    CModel m_Model;
};

}  // namespace

TEST_F(ModelTest, LoadsTheWorkedExampleAndConvertsBoundVerticesToTheirBindPose)
{
    // Sections in mixed case around and between the sequence blocks.
    const std::string text = std::string("SHADERS { 0 textures/Skin.png }\n") + kBones +
                             "Vertices {\n" + Vertex(0, 0, 0, 0, 0, 2, 0, 0, 0) + Vertex(10, 0, 0, 0, 0, 1, 1, 0, 1) +
                             Vertex(0, 10, 0, 3, 4, 0, 0, 1, -1) + "}\nfaces { 0 1 2 0 }\n";
    ASSERT_TRUE(LoadText(text));
    ASSERT_EQ(m_Model.Vertices().size(), 3u);
    const CModel::SVertex* v = m_Model.Vertices().data();

    // Bone 0's bind pose is the identity; bone 1's is T(10, 0, 0), so its
    // vertex at (10, 0, 0) is stored at its bone's origin.
    EXPECT_FLOAT_EQ(v[0].m_Normal.z, 1.0f);
    EXPECT_FLOAT_EQ(v[0].m_fV, 1.0f);
    EXPECT_FLOAT_EQ(v[1].m_Pos.x, 0.0f);
    EXPECT_FLOAT_EQ(v[1].m_Pos.y, 0.0f);
    // An unbound vertex stays in model space; its normal has length 1.
    EXPECT_FLOAT_EQ(v[2].m_Pos.y, 10.0f);
    EXPECT_FLOAT_EQ(v[2].m_Normal.x, 0.6f);
    EXPECT_FLOAT_EQ(v[2].m_Normal.y, 0.8f);
    EXPECT_FLOAT_EQ(v[2].m_fV, 0.0f);

    ASSERT_EQ(m_Model.Shaders().size(), 1u);
    EXPECT_EQ(m_Model.Shaders()[0].m_Name, "textures/Skin.png");
    EXPECT_NE(m_Model.Shaders()[0].m_nTexture, 0u);
    ASSERT_NE(m_Sys.Find("textures/Skin.png"), nullptr);
    EXPECT_TRUE(m_Sys.Find("textures/Skin.png")->m_bMipmaps);
    EXPECT_EQ(m_Model.GetSequence()->GetBonesCount(), 2);
}

TEST_F(ModelTest, FacesAreBatchedByShaderInIncreasingOrder)
{
    struct SCase
    {
        const char* faces;
        std::vector<int> batches;  // first, last, shader of each batch
    };
    const SCase cases[] = {
        {"0 1 2 1  0 2 3 0  0 1 2 1  0 2 3 0", {0, 1, 0, 2, 3, 1}},
        {"0 1 2 0  0 2 3 0  0 1 3 0", {0, 2, 0}},
        {"0 1 2 1  0 1 2 -1", {0, 0, -1, 1, 1, 1}},
    };
    for (const SCase& c : cases)
    {
        const std::string text = std::string("shaders { 0 a.png 1 b.png }\n") + kBones + "vertices {\n" +
                                 Square(0, 0, 1, kUp, -1) + "}\nfaces { " + c.faces + " }\n";
        ASSERT_TRUE(LoadText(text)) << c.faces;
        std::vector<int> got;
        for (const CModel::SBatch& b : m_Model.Batches())
            got.insert(got.end(), {b.m_nFirstFace, b.m_nLastFace, b.m_nShader});
        EXPECT_EQ(got, c.batches) << c.faces;
        for (size_t i = 1; i < m_Model.SortedFaces().size(); ++i)
            EXPECT_LE(m_Model.SortedFaces()[i - 1]->m_nShader, m_Model.SortedFaces()[i]->m_nShader);
    }
}

TEST_F(ModelTest, MalformedFilesFailTheLoad)
{
    const std::string shaders = "shaders { 0 a.png }\n";
    const std::string vertices = "vertices {\n" + Vertex(0, 0, 0, 0, 0, 1, 0, 0, 0) +
                                 Vertex(1, 0, 0, 0, 0, 1, 0, 0, 1) + Vertex(0, 1, 0, 0, 0, 1, 0, 0, -1) + "}\n";
    const std::string faces = "faces { 0 1 2 0 }\n";
    struct SCase
    {
        const char* what;
        std::string text;
    };
    const SCase cases[] = {
        {"no sequence blocks", shaders + vertices + faces},
        {"no shaders section", kBones + vertices + faces},
        {"no vertices section", shaders + kBones + faces},
        {"no faces section", shaders + kBones + vertices},
        {"an empty faces section", shaders + kBones + vertices + "faces { }"},
        {"a section keyword without its brace", std::string("shaders 0 a.png }\n") + kBones + vertices + faces},
        {"data ending inside a section", shaders + kBones + vertices + "faces { 0 1 2 0"},
        {"data ending inside an entry", shaders + kBones + vertices + "faces { 0 1"},
        {"a corner past the last vertex", shaders + kBones + vertices + "faces { 0 1 3 0 }"},
        {"a negative corner", shaders + kBones + vertices + "faces { 0 -1 2 0 }"},
        {"a shader past the last one", shaders + kBones + vertices + "faces { 0 1 2 1 }"},
        {"a bone past the skeleton",
         shaders + kBones + "vertices {\n" + Vertex(0, 0, 0, 0, 0, 1, 0, 0, 2) + Vertex(1, 0, 0, 0, 0, 1, 0, 0, 0) +
             Vertex(0, 1, 0, 0, 0, 1, 0, 0, 0) + "}\n" + faces},
    };
    for (const SCase& c : cases)
        EXPECT_FALSE(LoadText(c.text)) << c.what;

    // A texture that cannot be obtained fails the load too.
    m_Sys.m_Missing.insert("a.png");
    EXPECT_FALSE(LoadText(shaders + kBones + vertices + faces));
    m_Sys.m_Missing.clear();
    EXPECT_TRUE(LoadText(shaders + kBones + vertices + faces));

    // Without services, or a file that is not in the pack.
    EXPECT_FALSE(m_Model.Load(kName, nullptr));
    EXPECT_FALSE(m_Model.Load("models/other.smd", &m_Sys));
}

TEST_F(ModelTest, ManagerLoadsEachNameOnceAndRetriesAfterAFailure)
{
    const std::string text = std::string("shaders { 0 a.png }\n") + kBones + "vertices {\n" +
                             Square(0, 0, 1, kUp, -1) + "}\nfaces {\n" + SquareFaces(0, 0) + "}\n";
    Pack(text);
    CModelManager manager;
    EXPECT_EQ(manager.ModelIndex(kName, nullptr), -1);
    EXPECT_EQ(manager.ModelIndex(nullptr, &m_Sys), -1);

    // A failed load leaves both lists as they were; the next call loads again.
    m_Sys.m_Missing.insert("a.png");
    EXPECT_EQ(manager.ModelIndex(kName, &m_Sys), -1);
    EXPECT_TRUE(manager.m_Models.empty());
    EXPECT_TRUE(manager.m_Names.empty());
    m_Sys.m_Missing.clear();
    m_Sys.m_Requests.clear();
    EXPECT_EQ(manager.ModelIndex(kName, &m_Sys), 0);
    EXPECT_EQ(m_Sys.m_Requests.size(), 1u);

    // The same name in another case is the same model, not loaded again.
    EXPECT_EQ(manager.ModelIndex("MODELS/M.SMD", &m_Sys), 0);
    EXPECT_EQ(m_Sys.m_Requests.size(), 1u);
    ASSERT_EQ(manager.m_Models.size(), 1u);
    ASSERT_NE(manager.m_Models[0], nullptr);

    // After Clear the first request loads anew and gets index 0.
    manager.Clear();
    EXPECT_TRUE(manager.m_Models.empty());
    EXPECT_EQ(manager.ModelIndex("Models/m.smd", &m_Sys), 0);
    EXPECT_EQ(m_Sys.m_Requests.size(), 2u);
}

TEST_F(ModelTest, IntensityFollowsTheNormalAgainstTheLight)
{
    // Three squares: normal along the light, against it, across it.
    const math::vector light = math::normalize(math::vector(-0.5f, -0.5f, 0.5f));
    const math::vector across = math::normalize(math::vector(1, -1, 0));
    const std::string text = std::string("shaders { 0 white.png }\n") + kBones + "vertices {\n" +
                             Square(-16, 0, 4, light, -1) + Square(0, 0, 4, -light, -1) + Square(16, 0, 4, across, -1) +
                             "}\nfaces {\n" + SquareFaces(0, 0) + SquareFaces(4, 0) + SquareFaces(8, 0) + "}\n";
    ASSERT_TRUE(LoadText(text));
    SetOrthoView();
    math::matrix world;
    m_Model.Draw(world);
    const std::vector<uint8_t> pixels = s_pGL->ReadPixels();
    EXPECT_NEAR(RedAt(pixels, -16, 0), 255, 1);
    EXPECT_NEAR(RedAt(pixels, 0, 0), 0.4 * 255, 1);
    EXPECT_NEAR(RedAt(pixels, 16, 0), 0.7 * 255, 1);
    EXPECT_EQ(RedAt(pixels, -16, 10), 0);
}

TEST_F(ModelTest, DrawsThePoseOfItsBonesPlacedByTheWorldMatrix)
{
    // A square on the arm (bone 1, around its bind position (10, 0)), an
    // unbound square at (-16, -16), and a clockwise twin of the arm's square
    // at (-16, 16) that faces away and is culled.
    const std::string text = std::string("shaders { 0 white.png }\n") + kBones + "vertices {\n" +
                             Square(10, 0, 3, kUp, 1) + Square(-16, -16, 3, kUp, -1) +
                             Square(-16, 16, 3, kUp, -1) + "}\nfaces {\n" + SquareFaces(0, 0) + SquareFaces(4, 0) +
                             " 8 10 9 0\n 8 11 10 0\n}\n";
    ASSERT_TRUE(LoadText(text));

    // Frame 1 holds the arm 15 higher; the world moves everything 4 left.
    const STrackInfo frame1 = {1, 1, 1.0f, false};
    m_Model.GetSequence()->CalcBoneMatrices(frame1, 0.0f);
    math::matrix world = math::translation(math::vector(-4, 0, 0));
    SetOrthoView();
    m_Model.Draw(world);
    const std::vector<uint8_t> pixels = s_pGL->ReadPixels();

    // Facing +z, the light's z component 1/sqrt(3) gives 0.7 + 0.3/sqrt(3).
    const double lit = (0.7 + 0.3 / std::sqrt(3.0)) * 255;
    EXPECT_NEAR(RedAt(pixels, 6, 15), lit, 1);     // the arm, moved by its bone and the world
    EXPECT_EQ(RedAt(pixels, 10, 0), 0);            // not where the bind pose had it
    EXPECT_NEAR(RedAt(pixels, -20, -16), lit, 1);  // unbound, moved by the world alone
    EXPECT_EQ(RedAt(pixels, -20, 16), 0);          // the back face
}

TEST_F(ModelTest, EachBatchBindsItsTextureAndDrawRestoresTheEnableFlags)
{
    m_Sys.m_Colours["red.png"] = 0xff0000ffu;
    m_Sys.m_Colours["green.png"] = 0x00ff00ffu;
    m_Sys.m_Colours["blue.png"] = 0x0000ffffu;
    const std::string text = std::string("shaders { 0 red.png 1 green.png }\n") + kBones + "vertices {\n" +
                             Square(-16, 0, 3, kUp, -1) + Square(0, 0, 3, kUp, -1) + Square(16, 0, 3, kUp, -1) +
                             "}\nfaces {\n" + SquareFaces(0, 1) + SquareFaces(4, -1) + SquareFaces(8, 0) + "}\n";
    ASSERT_TRUE(LoadText(text));
    SetOrthoView();
    // A face without a shader draws with what is bound before the model.
    glBindTexture(GL_TEXTURE_2D, m_Sys.GetTexture("blue.png", true));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    math::matrix world;
    m_Model.Draw(world);

    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), m_Sys.GetTexture("green.png", true));  // the last batch's

    const std::vector<uint8_t> pixels = s_pGL->ReadPixels();
    const uint8_t* left = CGLTestContext::At(pixels, 64, 32 - 16, 32);
    const uint8_t* middle = CGLTestContext::At(pixels, 64, 32, 32);
    const uint8_t* right = CGLTestContext::At(pixels, 64, 32 + 16, 32);
    EXPECT_TRUE(left[1] > 100 && left[0] == 0 && left[2] == 0);      // green
    EXPECT_TRUE(middle[2] > 100 && middle[0] == 0 && middle[1] == 0);  // blue
    EXPECT_TRUE(right[0] > 100 && right[1] == 0 && right[2] == 0);    // red
}

// A second model of the same file is set up from the parse the first one
// kept: the same bind-pose vertices (the set-up is not applied twice) and its
// own textures; a new pack is read again.
TEST_F(ModelTest, ASecondModelOfTheSameFileIsSetUpFromTheKeptParse)
{
    const std::string text = std::string("shaders { 0 textures/skin.png }\n") + kBones + "vertices {\n" +
                             Vertex(10, 0, 0, 0, 0, 1, 1, 0, 1) + Vertex(0, 10, 0, 0, 0, 1, 0, 1, 0) +
                             Vertex(10, 10, 0, 0, 0, 1, 1, 1, 1) + "}\nfaces { 0 1 2 0 }\n";
    ASSERT_TRUE(LoadText(text));
    CTestSys otherSys;
    CModel second;
    ASSERT_TRUE(second.Load(kName, &otherSys));
    ASSERT_EQ(second.Vertices().size(), m_Model.Vertices().size());
    for (size_t i = 0; i < second.Vertices().size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(second.Vertices()[i].m_Pos.x, m_Model.Vertices()[i].m_Pos.x);
        EXPECT_FLOAT_EQ(second.Vertices()[i].m_Pos.y, m_Model.Vertices()[i].m_Pos.y);
    }
    EXPECT_FLOAT_EQ(second.Vertices()[0].m_Pos.x, 0.0f);  // bone 1's vertex at its bone's origin
    EXPECT_EQ(second.Shaders()[0].m_nTexture, otherSys.GetTexture("textures/skin.png", true));

    Pack(std::string("shaders { 0 textures/skin.png }\n") + kBones + "vertices {\n" +
         Vertex(0, 0, 0, 0, 0, 1, 0, 0, 0) + Vertex(5, 0, 0, 0, 0, 1, 1, 0, 0) + Vertex(0, 5, 0, 0, 0, 1, 0, 1, 0) +
         Vertex(5, 5, 0, 0, 0, 1, 1, 1, 0) + "}\nfaces { 0 1 2 0 1 3 2 0 }\n");
    CModel third;
    ASSERT_TRUE(third.Load(kName, &otherSys));
    EXPECT_EQ(third.Vertices().size(), 4u);
    EXPECT_EQ(third.Faces().size(), 2u);
}
