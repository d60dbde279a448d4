// Shared pieces of the terrain tests: a services object that hands out real
// 1 x 1 textures (one colour per name) and records what was asked of it, and
// a fixture that loads terrain text through a real encrypted pack.
#pragma once

#include "core/ISys.h"
#include "resources/PackReader.h"
#include "terrain/Terrain.h"
#include "terrain/TraceGrid.h"

#include "support/GLTestContext.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CTestSys final : public ISys
{
public:
    struct SRequest
    {
        std::string m_Name;
        bool m_bMipmaps;
    };

    double GetTime() override { return 0; }
    double GetFilteredTime() override { return 0; }
    double GetFrameTime() override { return 0; }
    double GetFilteredFrameTime() override { return 0; }
    CModelManager* GetModelManager() override { return nullptr; }
    bool IsMainScreen() override { return true; }

    // A white texture unless a colour was given for the name; 0 for names
    // marked missing.
    unsigned int GetTexture(const char* name, bool mipmaps) override
    {
        m_Requests.push_back({name, mipmaps});
        if (m_Missing.count(name))
            return 0;
        auto found = m_Textures.find(name);
        if (found != m_Textures.end())
            return found->second;
        unsigned int rgba = m_Colours.count(name) ? m_Colours[name] : 0xffffffffu;
        const unsigned char texel[4] = {static_cast<unsigned char>(rgba >> 24), static_cast<unsigned char>(rgba >> 16),
                                        static_cast<unsigned char>(rgba >> 8), static_cast<unsigned char>(rgba)};
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        m_Textures[name] = texture;
        return texture;
    }

    const SRequest* Find(const std::string& name) const
    {
        for (const SRequest& r : m_Requests)
            if (r.m_Name == name)
                return &r;
        return nullptr;
    }

    std::set<std::string> m_Missing;
    std::map<std::string, unsigned int> m_Colours;  // 0xRRGGBBAA
    std::map<std::string, unsigned int> m_Textures;
    std::vector<SRequest> m_Requests;
};

// One OpenGL context for the whole suite; every test loads through a pack
// holding "models/canyon.smd".
class TerrainTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pGL = new CGLTestContext(64, 64); }
    static void TearDownTestSuite()
    {
        delete s_pGL;
        s_pGL = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pGL->Ok());
        s_pGL->MakeCurrent();
        // A fresh grid per test: the grid is kept across loads with the same
        // number of faces, and the fixtures here differ in shape.
        TraceIDArray.clear();
    }
    void TearDown() override { CPackReader::Done(); }

    // Puts text into a fresh pack as the canyon and loads it.
    bool LoadText(const std::string& text)
    {
        m_pPack.reset(new CTestPack({{"models/canyon.smd", text}}));
        if (!m_pPack->Ok() || !CPackReader::Init(m_pPack->Path().c_str()))
        {
            ADD_FAILURE() << "test pack: " << m_pPack->Error();
            return false;
        }
        return m_Terrain.Load("models/canyon.smd", &m_Sys);
    }

    static CGLTestContext* s_pGL;
    std::unique_ptr<CTestPack> m_pPack;
    CTestSys m_Sys;
    CTerrain m_Terrain;
};

inline CGLTestContext* TerrainTest::s_pGL = nullptr;

// Pieces of terrain text: one upward triangle (0,0,0) (300,0,0) (0,300,0).
inline const char* kShaders = "shaders {\n 0 rock.jpg\n}\n";
inline const char* kVertices =
    "vertices {\n"
    " 0 0 0 0 0 1 0 0 0\n"
    " 300 0 0 0 0 1 1 0 0\n"
    " 0 300 0 0 0 1 0 1 0\n"
    "}\n";
inline const char* kFaces = "faces {\n 0 1 2 0\n}\n";
