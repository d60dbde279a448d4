// The scene director's lifecycle and clocks.
#include "core/Drawer.h"

#include "core/Time.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif

CDrawer::CDrawer()
    : m_dFilteredTime(0), m_dFilteredFrameTime(0), m_dTime(0), m_dFrameTime(0), m_dLastTime(0),
      m_dTimeOffset(0), m_fAspect(1.0f), m_fFlareVisibility(0), m_nFogTexture(0), m_nSkyTexture(0),
      m_nFlareTextures{0, 0, 0, 0, 0}, m_bInitialized(false)
{
    // Seed with the microseconds of the current second, so the camera joins
    // its path at a different point on every run.
    double t = ::GetTime();
    std::srand(static_cast<unsigned>((t - std::floor(t)) * 1000000.0));
    m_dTimeOffset = RangeRand(0.0f, 200.0f);
}

CDrawer::~CDrawer()
{
    Done();
}

void CDrawer::SetShareGroup(CShareGroup* group)
{
    m_pShareGroup = group;
}

bool CDrawer::Init(const SCONFIG* config)
{
    if (m_bInitialized)
        Done();
    if (!config)
        return false;
    m_Config = *config;

    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DITHER);

    if (m_Config.m_nFog)
    {
        const GLfloat fogColor[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        glFogfv(GL_FOG_COLOR, fogColor);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 10000.0f);
        glFogf(GL_FOG_END, 30000.0f);
    }

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    m_fAspect = viewport[3] != 0 ? (float)viewport[2] / (float)viewport[3] : 1.0f;

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions || !strcasestr(extensions, "ARB_multitexture"))
        return false;

    m_bInitialized = InitScene();
    return m_bInitialized;
}

bool CDrawer::InitScene()
{
    // The pterodactyls draw their random decisions from this sequence; it is
    // seeded from the raw scene clock (0 on a director's first load).
    std::srand(static_cast<unsigned>(GetTime()));

    // A scene texture that fails is 0 and does not fail the scene.
    m_nFogTexture = LoadTexture("textures/fog.tga", true);
    m_nSkyTexture = LoadTexture("textures/sky.png", true);
    static const char* const kFlareNames[5] = {"textures/f0.jpg", "textures/f1.jpg", "textures/f2.jpg",
                                               "textures/f3.jpg", "textures/f4.jpg"};
    for (int i = 0; i < 5; ++i)
        m_nFlareTextures[i] = LoadTexture(kFlareNames[i], true);

    m_Terrain.SetShareGroup(&ShareGroup());
    if (!m_Terrain.Load("models/canyon.smd", this))
        return false;
    // The flock first, then the camera's pterodactyl; they share one model.
    for (CPtero& ptero : m_Pteros)
        if (!ptero.Init(this))
            return false;
    if (!m_CameraPtero.Init(this))
        return false;
    if (!m_CameraSeq.Load("models/camera.ani"))
        return false;

    // The load's big temporary buffers (the canyon's text, decoded images,
    // the vertex array now in its buffer object) are freed; hand the pages
    // they leave in the heap back to the system.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    m_dTime = 0;
    m_dLastTime = GetStepTime();
    return true;
}

void CDrawer::Draw()
{
    AdvanceClocks();
    DrawScene();
}

// Frame steps come from the monotonic clock: a wall clock set back (by hand
// or by NTP) would otherwise run the flight backwards.
void CDrawer::AdvanceClocks()
{
    double now = GetStepTime();
    m_dFrameTime = now - m_dLastTime;
    m_dLastTime = now;
    m_dTime += m_dFrameTime;

    m_dFilteredFrameTime = 0.5 * m_dFilteredFrameTime + 0.5 * m_dFrameTime;
    if (m_dFilteredFrameTime > 0.1)
        m_dFilteredFrameTime = 0.1;
    m_dFilteredTime += m_dFilteredFrameTime;
}

void CDrawer::Done()
{
    // Models go first, and also when the scene never came up: a failed load
    // may have loaded a model, whose textures are released below. The
    // terrain may hold a vertex buffer even when a later part of the scene
    // failed to load.
    m_ModelManager.Clear();
    m_Terrain.Done();
    m_bInitialized = false;
    // The registry is emptied last, and also when the scene never came up:
    // a failed load or the error picture made textures too.
    _ReleaseTextures();
}
