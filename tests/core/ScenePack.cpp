// The pack every core test runs against, opened once for the whole binary:
// the scene loads its canyon, pterodactyl and camera path from it, so that a
// director can initialise. The canyon is one triangle with a hidden shader,
// and the pterodactyl a speck without a texture, so neither needs an image.
#include "ScenePack.h"

#include "resources/PackReader.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

const char* kCanyon =
    "shaders {\n 0 #ground\n}\n"
    "vertices {\n"
    " 0 0 0 0 0 1 0 0 0\n"
    " 300 0 0 0 0 1 1 0 0\n"
    " 0 300 0 0 0 1 0 1 0\n"
    "}\n"
    "faces {\n 0 1 2 0\n}\n";

// The camera rigs standing still above the triangle.
const char* kCamera =
    "bones { 0 ClassicCamera -1 1 PteroCamera -1 2 Ptero -1 }\n"
    "animation { frame 0 { 100 100 50 0 0 0  100 100 60 0 0 0  120 90 60 0 0 0 } }\n";

// One bone and a triangle a hundredth of a unit wide, drawn with whatever
// texture is bound; every frame of the tracks is the bind pose.
std::string PteroText()
{
    std::string text = "shaders { }\nvertices {\n 0 0 0 0 0 1 0 0 0\n 0.01 0 0 0 0 1 1 0 0\n"
                       " 0 0.01 0 0 0 1 0 1 0\n}\nfaces { 0 1 2 -1 }\nbones { 0 body -1 }\nanimation {";
    for (int f = 0; f < 60; ++f)
        text += " frame " + std::to_string(f) + " { 0 0 0 0 0 0 }";
    return text + " }\n";
}
const std::string kPtero = PteroText();

std::unique_ptr<CTestPack> g_pPack;

class CScenePackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_pPack.reset(new CTestPack(
            {{"models/canyon.smd", kCanyon}, {"models/ptero.smd", kPtero}, {"models/camera.ani", kCamera}}));
        ASSERT_TRUE(g_pPack->Ok()) << g_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(ScenePackPath()));
    }
    void TearDown() override
    {
        CPackReader::Done();
        g_pPack.reset();
    }
};

}  // namespace

const char* SceneCanyonText()
{
    return kCanyon;
}

const char* ScenePteroText()
{
    return kPtero.c_str();
}

const char* SceneCameraText()
{
    return kCamera;
}

const char* ScenePackPath()
{
    return g_pPack ? g_pPack->Path().c_str() : "";
}

namespace
{

::testing::Environment* const g_pScenePack = ::testing::AddGlobalTestEnvironment(new CScenePackEnvironment);

}  // namespace
