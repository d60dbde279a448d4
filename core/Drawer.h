// CDrawer: the scene director. Owns every scene object, keeps the raw and
// filtered scene clocks, runs the frame and serves the scene objects
// through ISys.
#pragma once

#include "actors/Ptero.h"
#include "anim/Math.h"
#include "anim/ModelManager.h"
#include "anim/Sequence.h"
#include "core/Config.h"
#include "core/ISys.h"
#include "resources/ShareGroup.h"
#include "terrain/Terrain.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDrawer final : public ISys
{
public:
    CDrawer();
    ~CDrawer();
    CDrawer(const CDrawer&) = delete;
    CDrawer& operator=(const CDrawer&) = delete;

    // The group of OpenGL contexts whose objects this director's context
    // shares (textures, the terrain's buffer), set before Init. Without one
    // the director keeps a group of its own.
    void SetShareGroup(CShareGroup* group);
    CShareGroup& ShareGroup();

    bool Init(const SCONFIG* config);
    bool InitScene();
    // One frame: AdvanceClocks, then DrawScene.
    void Draw();
    void AdvanceClocks();
    void Done();

    // ISys, in slot order.
    double GetTime() override { return m_dTime; }
    double GetFilteredTime() override { return m_dFilteredTime; }
    double GetFrameTime() override { return m_dFrameTime; }
    double GetFilteredFrameTime() override { return m_dFilteredFrameTime; }
    unsigned int GetTexture(const char* name, bool mipmaps) override;
    CModelManager* GetModelManager() override { return &m_ModelManager; }
    bool IsMainScreen() override { return m_Config.m_bMainScreen; }

    // Texture registry: one texture per pack file name (ASCII case aside),
    // given back to the share group (a loaded one) or deleted (a registered
    // one owned) when the scene ends, kept when it was only lent.
    unsigned int LoadTexture(const char* name, bool mipmaps);
    bool RegisterTexture(const char* name, unsigned int texture, signed char owned);

    // The frame: the scene, or the error picture while not initialised.
    void DrawScene();
    // Screen-space drawing: (0, 0) lower left, (1, 1) upper right.
    void Set2D();
    void Restore3D();

    // Camera (core/Camera.cpp).
    void SetupMatrices();
    void SetupCamera();
    bool ProjectVertex(float x, float y, float z, float* sx, float* sy, float* sz);

    // The flock (core/Pteros.cpp): the camera pterodactyl on "PteroCamera"
    // and ten members on "Ptero", placed, thought and drawn each frame.
    void DrawPteros();
    void PrepareToDraw();

    // Lens flare (core/Flare.cpp).
    void DrawFlare();
    void DrawQuad2D(float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2,
                    unsigned int color, float angle, float aspect);

    // Sets the filtered clock, as if the saver had been running that long
    // (soak tests, long-run checks).
    void SetFilteredTime(double seconds) { m_dFilteredTime = seconds; }

    bool IsInitialized() const { return m_bInitialized; }
    const SCONFIG& Config() const { return m_Config; }
    double TimeOffset() const { return m_dTimeOffset; }
    float Aspect() const { return m_fAspect; }
    const math::vector& Eye() const { return m_vEye; }
    CSequence& CameraSeq() { return m_CameraSeq; }
    const CPtero& CameraPtero() const { return m_CameraPtero; }
    CPtero& CameraPtero() { return m_CameraPtero; }
    const CPtero& Ptero(int i) const { return m_Pteros[i]; }
    float FlareVisibility() const { return m_fFlareVisibility; }
    const CTerrain& Terrain() const { return m_Terrain; }
    unsigned int SkyTexture() const { return m_nSkyTexture; }
    unsigned int FogTexture() const { return m_nFogTexture; }

private:
    void _MoveListener(const math::vector& eye, const math::vector& at, const math::vector& up);

    CModelManager m_ModelManager;
    double m_dFilteredTime;
    double m_dFilteredFrameTime;
    double m_dTime;
    double m_dFrameTime;
    double m_dLastTime;
    double m_dTimeOffset;
    std::vector<std::string> m_TextureNames;
    std::vector<uint32_t> m_Textures;
    std::vector<int8_t> m_TextureOwned;  // 0 lent, 1 owned, kFromGroup
    static constexpr int8_t kFromGroup = 2;
    CShareGroup* m_pShareGroup = nullptr;
    std::unique_ptr<CShareGroup> m_pOwnGroup;
    math::vector m_vEye;
    float m_fAspect;
    float m_fFlareVisibility;
    unsigned int m_nFogTexture;
    unsigned int m_nSkyTexture;
    unsigned int m_nFlareTextures[5];
    CTerrain m_Terrain;
    CSequence m_CameraSeq;
    CPtero m_CameraPtero;
    CPtero m_Pteros[10];
    bool m_bInitialized;
    SCONFIG m_Config;

    void _ReleaseTextures();
    void _DrawErrorPicture();
};
