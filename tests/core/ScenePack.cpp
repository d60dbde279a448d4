// The pack every core test runs against, opened once for the whole binary:
// the scene loads its canyon, pterodactyl and camera path from it (see
// support/SceneTexts.h), so that a director can initialise.
#include "ScenePack.h"

#include "resources/PackReader.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::unique_ptr<CTestPack> g_pPack;

class CScenePackEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_pPack.reset(new CTestPack({{"models/canyon.smd", SceneCanyonText()},
                                     {"models/ptero.smd", ScenePteroText()},
                                     {"models/camera.ani", SceneCameraText()}}));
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

const char* ScenePackPath()
{
    return g_pPack ? g_pPack->Path().c_str() : "";
}

namespace
{

::testing::Environment* const g_pScenePack = ::testing::AddGlobalTestEnvironment(new CScenePackEnvironment);

}  // namespace
