// The pack every core test runs against, opened once for the whole binary:
// the scene loads its canyon from it, so that a director can initialise.
// The canyon is one triangle with a hidden shader, which needs no texture.
#include "ScenePack.h"

#include "resources/PackReader.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>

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

std::unique_ptr<CTestPack> g_pPack;

class CScenePackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_pPack.reset(new CTestPack({{"models/canyon.smd", kCanyon}}));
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

const char* ScenePackPath()
{
    return g_pPack ? g_pPack->Path().c_str() : "";
}

namespace
{

::testing::Environment* const g_pScenePack = ::testing::AddGlobalTestEnvironment(new CScenePackEnvironment);

}  // namespace
