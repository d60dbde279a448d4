// CDrawer: the scene director. Owns every scene object, keeps the raw and
// filtered scene clocks, runs the frame and serves the scene objects
// through ISys.
#pragma once

#include "core/Config.h"
#include "core/ISys.h"
#include "terrain/Terrain.h"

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

    void DrawScene();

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
    float m_fAspect;
    float m_fFlareVisibility;
    CTerrain m_Terrain;
    bool m_bInitialized;
    SCONFIG m_Config;
};
