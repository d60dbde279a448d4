// CDrawer: the scene director. Owns every scene object, keeps the raw and
// filtered scene clocks, runs the frame and serves the scene objects
// through ISys.
#pragma once

#include "anim/Math.h"
#include "core/Config.h"
#include "core/ISys.h"
#include "terrain/Terrain.h"

#include <cstdint>
#include <string>
#include <vector>

class CDrawer final : public ISys
{
public:
    CDrawer();
    ~CDrawer();
    CDrawer(const CDrawer&) = delete;
    CDrawer& operator=(const CDrawer&) = delete;

    bool Init(const SCONFIG* config);
    bool InitScene();
    void Draw();
    void Done();

    // ISys, in slot order.
    double GetTime() override { return m_dTime; }
    double GetFilteredTime() override { return m_dFilteredTime; }
    double GetFrameTime() override { return m_dFrameTime; }
    double GetFilteredFrameTime() override { return m_dFilteredFrameTime; }
    unsigned int GetTexture(const char* name, bool mipmaps) override;
    CModelManager* GetModelManager() override { return nullptr; }
    bool IsMainScreen() override { return m_Config.m_bMainScreen; }

    // Texture registry: one texture per pack file name (ASCII case aside),
    // deleted when the scene ends unless it was only lent.
    unsigned int LoadTexture(const char* name, bool mipmaps);
    bool RegisterTexture(const char* name, unsigned int texture, signed char owned);

    // The frame: the scene, or the error picture while not initialised.
    void DrawScene();
    // Screen-space drawing: (0, 0) lower left, (1, 1) upper right.
    void Set2D();
    void Restore3D();
    void SetupMatrices();

    bool IsInitialized() const { return m_bInitialized; }
    const SCONFIG& Config() const { return m_Config; }
    double TimeOffset() const { return m_dTimeOffset; }
    float Aspect() const { return m_fAspect; }

private:
    double m_dFilteredTime;
    double m_dFilteredFrameTime;
    double m_dTime;
    double m_dFrameTime;
    double m_dLastTime;
    double m_dTimeOffset;
    std::vector<std::string> m_TextureNames;
    std::vector<uint32_t> m_Textures;
    std::vector<int8_t> m_TextureOwned;
    math::vector m_vEye;
    float m_fAspect;
    float m_fFlareVisibility;
    unsigned int m_nFogTexture;
    unsigned int m_nSkyTexture;
    unsigned int m_nFlareTextures[5];
    CTerrain m_Terrain;
    bool m_bInitialized;
    SCONFIG m_Config;

    void _ReleaseTextures();
    void _DrawErrorPicture();
};
