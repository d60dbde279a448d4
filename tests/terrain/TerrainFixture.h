// The terrain tests' fixture: loads terrain text through a real encrypted
// pack, with textures from the test services object.
#pragma once

#include "resources/PackReader.h"
#include "terrain/Terrain.h"
#include "terrain/TraceGrid.h"

#include "support/GLSuiteTest.h"
#include "support/TestSys.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// One OpenGL context for the whole suite; every test loads through a pack
// holding "models/canyon.smd".
class TerrainTest : public TGLSuiteTest<64, 64>
{
protected:
    void SetUp() override
    {
        TGLSuiteTest::SetUp();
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

    std::unique_ptr<CTestPack> m_pPack;
    CTestSys m_Sys;
    CTerrain m_Terrain;
};


// Pieces of terrain text: one upward triangle (0,0,0) (300,0,0) (0,300,0).
inline const char* kShaders = "shaders {\n 0 rock.jpg\n}\n";
inline const char* kVertices =
    "vertices {\n"
    " 0 0 0 0 0 1 0 0 0\n"
    " 300 0 0 0 0 1 1 0 0\n"
    " 0 300 0 0 0 1 0 1 0\n"
    "}\n";
inline const char* kFaces = "faces {\n 0 1 2 0\n}\n";
