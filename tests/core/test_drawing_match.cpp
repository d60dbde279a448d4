// The canyon as the saver draws it (buffer object, cells in view only,
// nearest first, sky behind the scene) against a reference drawing written
// here straight from the description of the frame: sky cone and fog ring
// first without depth, then every batch of the terrain from a client-side
// array with one glDrawArrays each, then the flare. Both directors load the
// shipped pack at the same virtual time, so they fly the same path; frames
// must agree within the noise of a different order among faces of equal
// depth, and leave the same state behind. Also: a frame allocates nothing
// through operator new.
#define GL_GLEXT_PROTOTYPES
#include "core/Config.h"
#include "core/Drawer.h"
#include "core/Sky.h"
#include "resources/PackReader.h"

#include "support/GLTestContext.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>

namespace
{
std::atomic<long> g_nNews{0};
long g_nMissingMultiDraws = 0;
}  // namespace

// glMultiDrawArrays as a driver has it: there from OpenGL 1.4 on (the real
// one), before that a stub that draws nothing, as the dispatch library's
// entry points do for what the driver lacks. Run under
// MESA_GL_VERSION_OVERRIDE=1.3 (test_drawing_match.GL13), the saver meets an
// OpenGL 1.3 driver with multitexture.
extern "C" void glMultiDrawArrays(GLenum mode, const GLint* first, const GLsizei* count, GLsizei drawcount)
{
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || (major == 1 && minor < 4))
    {
        ++g_nMissingMultiDraws;
        return;
    }
    using TMultiDraw = void (*)(GLenum, const GLint*, const GLsizei*, GLsizei);
    static const TMultiDraw s_Real = reinterpret_cast<TMultiDraw>(dlsym(RTLD_NEXT, "glMultiDrawArrays"));
    s_Real(mode, first, count, drawcount);
}

// Counts every allocation of the test process through operator new. (GCC
// cannot tell that these free() calls pair with the malloc() below.) The
// sanitizer build keeps its own operator new, so it counts nothing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCounting = false;
#else
constexpr bool kCounting = true;
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++g_nNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace
{
constexpr int kWidth = 480, kHeight = 270;

// CTerrain::Draw as first described: the whole sorted array from client
// memory, every batch with one glDrawArrays.
void ReferenceTerrain(const CTerrain& t)
{
    std::vector<CTerrain::SCustomVertex> verts;
    for (const CTerrain::SFace* f : t.SortedFaces())
        for (int c = 0; c < 3; ++c)
        {
            const CTerrain::SVertex& v = t.Vertices()[f->m_nIndices[c]];
            verts.push_back({{v.m_Pos.x, v.m_Pos.y, v.m_Pos.z},
                             {v.m_fU, v.m_fV},
                             {f->m_ShadowTC[c * 2], f->m_ShadowTC[c * 2 + 1]},
                             {static_cast<float>(v.m_fU * CTerrain::kDetailScale), static_cast<float>(v.m_fV * CTerrain::kDetailScale)}});
        }
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (t.IsDetail())
    {
        glActiveTexture(GL_TEXTURE2);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, t.DetailTexture());
    }
    const GLsizei stride = sizeof(CTerrain::SCustomVertex);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, verts[0].m_Pos);
    for (int unit = 0; unit < (t.IsDetail() ? 3 : 2); ++unit)
    {
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride,
                          unit == 0 ? verts[0].m_BaseTC : unit == 1 ? verts[0].m_ShadowTC : verts[0].m_DetailTC);
    }
    for (const CTerrain::SBatch& b : t.Batches())
    {
        if (t.Shaders()[b.m_nShader].m_bHidden)
            continue;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.Shaders()[b.m_nShader].m_nTexture);
        if (b.m_nShadow >= 0)
        {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, t.Shadows()[b.m_nShadow].m_nTexture);
        }
        glDrawArrays(GL_TRIANGLES, 3 * b.m_nFirstFace, 3 * (b.m_nLastFace + 1 - b.m_nFirstFace));
    }
    for (int unit = 2; unit >= 0; --unit)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glClientActiveTexture(GL_TEXTURE0 + unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

// The frame in its first order: sky, ring, terrain, pterodactyls, flare.
void ReferenceFrame(CDrawer& d)
{
    d.AdvanceClocks();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    d.SetupMatrices();
    DrawSkyCone(d.Eye(), SkyPhases(d.GetFilteredTime()), d.SkyTexture(), d.FogTexture());
    if (d.Config().m_nFog)
    {
        DrawFogRing(d.Eye());
        glEnable(GL_FOG);
    }
    ReferenceTerrain(d.Terrain());
    d.DrawPteros();
    if (d.Config().m_nFog)
        glDisable(GL_FOG);
    d.DrawFlare();
}

// What a frame leaves for whatever is drawn after it: current colour and
// texture coordinate, bindings and environments of units 0 and 1, the
// active unit and the blend function.
std::vector<float> HandedOn()
{
    std::vector<float> state(8, 0.0f);
    glGetFloatv(GL_CURRENT_COLOR, &state[0]);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, &state[4]);
    GLint value = 0;
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0})
    {
        glActiveTexture(unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
        state.push_back(static_cast<float>(value));
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        state.push_back(static_cast<float>(value));
    }
    for (GLenum what : {GL_BLEND_SRC, GL_BLEND_DST})
    {
        glGetIntegerv(what, &value);
        state.push_back(static_cast<float>(value));
    }
    return state;
}

// Share of pixels whose channels all lie within 2 levels.
double Matching(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t same = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        same += std::abs(a[i] - b[i]) <= 2 && std::abs(a[i + 1] - b[i + 1]) <= 2 && std::abs(a[i + 2] - b[i + 2]) <= 2;
    return static_cast<double>(same) / (a.size() / 4);
}

// The two directors each draw from a random sequence of their own (the C
// library's generator is process-wide, and the pterodactyls draw their
// decisions from it): glibc's rand() runs on random()'s state, which
// setstate() switches.
struct SRandom
{
    char m_State[128] = {};
    SRandom() { initstate(1u, m_State, sizeof m_State); }
    void Use() { setstate(m_State); }
};

struct SPair
{
    explicit SPair(int depthBits) : m_FastGL(kWidth, kHeight, depthBits), m_RefGL(kWidth, kHeight, depthBits) {}
    CGLTestContext m_FastGL, m_RefGL;
    SRandom m_FastRandom, m_RefRandom;
    std::unique_ptr<CDrawer> m_pFast, m_pRef;
};

// The start time decides where on its path the camera flies: these look
// down the gorge to the far walls (fog on) and up at the sky over a wall.
// Also with the 16-bit depth buffer that windows may have.
struct SView
{
    int m_nFog;
    double m_dStart;
    int m_nDepthBits;
};

void PrintTo(const SView& v, std::ostream* os)
{
    *os << "fog " << v.m_nFog << ", start " << v.m_dStart << " s, " << v.m_nDepthBits << "-bit depth";
}


class DrawingMatch : public ::testing::TestWithParam<SView>
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(CPackReader::Init(KESTRUNE_MEDIA_PACK)); }
};
}  // namespace

TEST_P(DrawingMatch, FastFramesMatchTheReference)
{
    CVirtualClock clock(GetParam().m_dStart);
    SPair p(GetParam().m_nDepthBits);
    ASSERT_TRUE(p.m_FastGL.Ok() && p.m_RefGL.Ok());
    for (CGLTestContext* gl : {&p.m_FastGL, &p.m_RefGL})
    {
        gl->MakeCurrent();
        GLint bits = 0;
        glGetIntegerv(GL_DEPTH_BITS, &bits);
        ASSERT_EQ(bits, GetParam().m_nDepthBits);
    }
    SCONFIG config;
    config.m_nEnableSounds = 0;
    config.m_nFog = GetParam().m_nFog;
    p.m_FastGL.MakeCurrent();
    p.m_FastRandom.Use();
    p.m_pFast.reset(new CDrawer);
    ASSERT_TRUE(p.m_pFast->Init(&config));
    p.m_RefGL.MakeCurrent();
    p.m_RefRandom.Use();
    p.m_pRef.reset(new CDrawer);
    ASSERT_TRUE(p.m_pRef->Init(&config));
    ASSERT_EQ(p.m_pFast->TimeOffset(), p.m_pRef->TimeOffset());

    // The first frame differs on purpose: the terrain sets linear filtering
    // on the cloud layer, after the sky in the first order and before it
    // in the new one. From the second frame on both sample it alike.
    for (int frame = 0; frame < 25; ++frame)
    {
        clock.Advance(0.1);
        p.m_FastGL.MakeCurrent();
        p.m_FastRandom.Use();
        p.m_pFast->Draw();
        const std::vector<uint8_t> fast = p.m_FastGL.ReadPixels();
        const std::vector<float> fastState = HandedOn();
        p.m_RefGL.MakeCurrent();
        p.m_RefRandom.Use();
        ReferenceFrame(*p.m_pRef);
        const std::vector<uint8_t> ref = p.m_RefGL.ReadPixels();
        EXPECT_EQ(fastState, HandedOn()) << "frame " << frame;
        if (frame % 8 != 1)
            continue;
        SCOPED_TRACE(frame);
        ASSERT_EQ(p.m_pFast->Eye().x, p.m_pRef->Eye().x);
        const double share = Matching(fast, ref);
        EXPECT_GE(share, 0.995);
        std::printf("frame %d: %.4f %% of pixels within 2 levels\n", frame, 100.0 * share);
    }
    EXPECT_EQ(g_nMissingMultiDraws, 0) << "a call the driver does not have";
    p.m_FastGL.MakeCurrent();
    p.m_pFast.reset();
    p.m_RefGL.MakeCurrent();
    p.m_pRef.reset();
}

INSTANTIATE_TEST_SUITE_P(Views, DrawingMatch,
                         ::testing::Values(SView{1, 3000.5, 24}, SView{0, 5000.9, 24}, SView{1, 3000.5, 16},
                                           SView{0, 5000.9, 16}),
                         [](const ::testing::TestParamInfo<SView>& info) {
                             return std::string(info.param.m_nFog ? "FogOn" : "FogOff") +
                                    (info.param.m_nDepthBits == 16 ? "Depth16" : "");
                         });

// Once the shaders are built, frames allocate nothing through operator new.
TEST(FrameAllocations, NoneAfterWarmUp)
{
    if (!kCounting)
        GTEST_SKIP() << "operator new belongs to the sanitizer here";
    ASSERT_TRUE(CPackReader::Init(KESTRUNE_MEDIA_PACK));
    CVirtualClock clock(500.25);
    CGLTestContext gl(kWidth, kHeight);
    ASSERT_TRUE(gl.Ok());
    CDrawer drawer;
    SCONFIG config;
    config.m_nEnableSounds = 0;
    ASSERT_TRUE(drawer.Init(&config));
    for (int i = 0; i < 10; ++i)
    {
        clock.Advance(1.0 / 30.0);
        drawer.Draw();
    }
    glFinish();
    const long before = g_nNews;
    for (int i = 0; i < 30; ++i)
    {
        clock.Advance(1.0 / 30.0);
        drawer.Draw();
    }
    glFinish();
    EXPECT_EQ(g_nNews - before, 0);
    drawer.Done();
}
