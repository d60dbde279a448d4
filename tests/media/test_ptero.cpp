// The generated pterodactyl (models/ptero.smd and its skin): a well-formed
// skinned model facing +x with a sixty-unit wingspan, three tracks that
// loop without a jump, a mesh that stays whole in every pose, and faces
// that all face outward when CModel draws them, and a skin in which no two
// surfaces share texels but mirrored twins. Poses are evaluated with
// CSequence, as the saver evaluates them.
#include "media/MediaFiles.h"

#include "actors/Ptero.h"
#include "anim/Model.h"
#include "anim/ModelManager.h"
#include "anim/Sequence.h"
#include "core/Drawer.h"
#include "resources/ImageDecode.h"
#include "support/GLTestContext.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <strings.h>

using namespace mediatest;

namespace
{
// Glide, soaring bank, wing beat: the tracks the pterodactyl plays.
const STrackInfo* const Tracks = ptero::TrackArray;
// The wingspan; the other sizes below are shares of it.
const float kSpan = 60.0f;

struct SPtero
{
    STerrainFile mesh;
    SSequenceFile file;
    CSequence seq;
};

SPtero& Ptero()
{
    static SPtero s_Ptero;
    static const bool s_bOk = [] {
        if (!OpenShippedPack())
            return false;
        const std::string text = Entry("models/ptero.smd");
        return ParseTerrain(text, &s_Ptero.mesh) && ParseSequence(text, &s_Ptero.file) && s_Ptero.seq.Load("models/ptero.smd");
    }();
    EXPECT_TRUE(s_bOk) << "models/ptero.smd does not parse";
    return s_Ptero;
}

struct SPose
{
    std::vector<math::vector> pos, normal;
};

// Every vertex carried by its bone from the bind pose into the pose of
// `frame` frames after the track's start.
SPose PoseAt(const STrackInfo& track, float frame)
{
    SPtero& p = Ptero();
    p.seq.CalcBoneMatrices(track, frame / track.m_fFPS);
    std::vector<math::matrix> skin;
    for (int b = 0; b < p.seq.GetBonesCount(); ++b)
        skin.push_back(p.seq.GetBoneMatrix(b) * p.seq.GetInvBaseBoneMatrix(b));
    SPose pose;
    for (size_t i = 0; i < p.mesh.positions.size(); ++i)
    {
        const math::matrix& m = skin[p.mesh.vertexBones[i]];
        pose.pos.push_back(math::transform_point(m, p.mesh.positions[i]));
        pose.normal.push_back(math::transform_direction(m, math::normalize(p.mesh.normals[i])));
    }
    return pose;
}

// The largest distance any vertex moves between two poses.
float Step(const SPose& a, const SPose& b)
{
    float d = 0;
    for (size_t i = 0; i < a.pos.size(); ++i)
        d = std::max(d, math::length(a.pos[i] - b.pos[i]));
    return d;
}

// The vertex farthest out on the left wing in the bind pose.
int LeftTip()
{
    const std::vector<math::vector>& p = Ptero().mesh.positions;
    return static_cast<int>(std::max_element(p.begin(), p.end(), [](const math::vector& a, const math::vector& b) { return a.y < b.y; }) - p.begin());
}
}

TEST(PteroModel, IsAWellFormedSkinnedModelWithOneSmallTexture)
{
    const SPtero& p = Ptero();
    const STerrainFile& m = p.mesh;
    const SSequenceFile& s = p.file;
    ASSERT_TRUE(m.sawShaders && m.sawVertices && m.sawFaces);

    ASSERT_EQ(m.shaders.size(), 1u);
    const std::string image = Entry(m.shaders[0].c_str());
    SImage skin;
    ASSERT_TRUE(DecodeImage(reinterpret_cast<const unsigned char*>(image.data()), image.size(), skin)) << m.shaders[0];
    EXPECT_LE(std::max(skin.m_nWidth, skin.m_nHeight), 1024);
    EXPECT_EQ(skin.m_nWidth & (skin.m_nWidth - 1), 0);
    EXPECT_EQ(skin.m_nHeight & (skin.m_nHeight - 1), 0);

    // Named bones, parents first; no name that the mesh parser takes for a section.
    const int bones = static_cast<int>(s.bones.size());
    ASSERT_GE(bones, 10);
    std::set<std::string> names;
    for (int b = 0; b < bones; ++b)
    {
        std::string lower = s.bones[b];
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_TRUE(names.insert(lower).second) << "two bones named " << s.bones[b];
        EXPECT_TRUE(lower != "shaders" && lower != "vertices" && lower != "faces") << lower;
        EXPECT_LT(s.parents[b], b) << s.bones[b];
    }
    EXPECT_EQ(s.parents[0], -1);
    EXPECT_TRUE(strcasecmp(m.shaders[0].c_str(), "bones") != 0 && strcasecmp(m.shaders[0].c_str(), "animation") != 0);

    ASSERT_GE(s.pos.size(), 60u);
    for (size_t f = 0; f < s.pos.size(); ++f)
        ASSERT_EQ(s.pos[f].size(), static_cast<size_t>(bones)) << "frame " << f;

    // Every vertex on one existing bone, on its bone's side of the body.
    const int vertices = static_cast<int>(m.positions.size());
    for (int v = 0; v < vertices; ++v)
    {
        const int b = m.vertexBones[v];
        ASSERT_TRUE(b >= 0 && b < bones) << "vertex " << v << " bone " << b;
        if (s.bones[b].compare(0, 2, "l_") == 0)
        {
            EXPECT_GE(m.positions[v].y, -1e-3f) << "vertex " << v << " on " << s.bones[b];
        }
        else if (s.bones[b].compare(0, 2, "r_") == 0)
        {
            EXPECT_LE(m.positions[v].y, 1e-3f) << "vertex " << v << " on " << s.bones[b];
        }
        EXPECT_NEAR(math::length(m.normals[v]), 1.0f, 0.01f) << "vertex " << v;
        EXPECT_TRUE(m.us[v] >= 0 && m.us[v] <= 1 && m.vs[v] >= 0 && m.vs[v] <= 1) << "vertex " << v;
    }

    EXPECT_GE(m.faces.size(), 1500u);
    EXPECT_LE(m.faces.size(), 4000u);
    for (const STerrainFile::SFace& f : m.faces)
    {
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(f.v[k] >= 0 && f.v[k] < vertices) << f.v[k];
        EXPECT_EQ(f.shader, 0);
        const math::vector& a = m.positions[f.v[0]];
        EXPECT_GT(math::length(math::cross(m.positions[f.v[1]] - a, m.positions[f.v[2]] - a)), 0.0f) << "degenerate face";
    }
}

namespace
{
// A face's corners in u/v, rounded and sorted: the same for faces that
// reuse one painted triangle.
std::vector<std::pair<long, long>> UvKey(const STerrainFile& m, const STerrainFile::SFace& f)
{
    std::vector<std::pair<long, long>> k;
    for (int c = 0; c < 3; ++c)
        k.emplace_back(std::lround(m.us[f.v[c]] * 1e5), std::lround(m.vs[f.v[c]] * 1e5));
    std::sort(k.begin(), k.end());
    return k;
}

math::vector FaceNormal(const STerrainFile& m, const STerrainFile::SFace& f)
{
    const math::vector& a = m.positions[f.v[0]];
    return math::normalize(math::cross(m.positions[f.v[1]] - a, m.positions[f.v[2]] - a));
}
}

// Faces that share a triangle of the skin are mirror twins (the right side
// is the left turned over y) and face the same way; every other pair of
// faces covers different texels, the membranes' top and underside included.
TEST(PteroModel, EverySurfaceHasTexelsOfItsOwn)
{
    const STerrainFile& m = Ptero().mesh;
    std::map<std::vector<std::pair<long, long>>, int> first;  // u/v triangle -> its first face
    int notTwins = 0;
    for (size_t i = 0; i < m.faces.size(); ++i)
    {
        auto found = first.emplace(UvKey(m, m.faces[i]), static_cast<int>(i));
        if (found.second)
            continue;
        math::vector a = FaceNormal(m, m.faces[found.first->second]), b = FaceNormal(m, m.faces[i]);
        b.y = -b.y;
        notTwins += math::dot(a, b) < 0.5f;
    }
    EXPECT_EQ(notTwins, 0) << "faces seen from opposite sides share texels";

    // Texel centres of a 512 square skin strictly inside two painted triangles.
    const int size = 512;
    std::vector<int> owner(static_cast<size_t>(size) * size, -1);
    int shared = 0;
    for (const auto& tri : first)
    {
        double x[3], y[3];
        for (int c = 0; c < 3; ++c)
        {
            x[c] = tri.first[c].first * 1e-5 * size;
            y[c] = tri.first[c].second * 1e-5 * size;
        }
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
        if (std::fabs(area) < 1e-9)
            continue;
        const int x0 = std::max(0, static_cast<int>(std::min({x[0], x[1], x[2]})));
        const int x1 = std::min(size - 1, static_cast<int>(std::max({x[0], x[1], x[2]})));
        const int y0 = std::max(0, static_cast<int>(std::min({y[0], y[1], y[2]})));
        const int y1 = std::min(size - 1, static_cast<int>(std::max({y[0], y[1], y[2]})));
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx)
            {
                const double px = tx + 0.5, py = ty + 0.5;
                double w[3];
                for (int c = 0; c < 3; ++c)
                {
                    const int a = (c + 1) % 3, b = (c + 2) % 3;
                    w[c] = ((x[b] - x[a]) * (py - y[a]) - (y[b] - y[a]) * (px - x[a])) / area;
                }
                if (std::min({w[0], w[1], w[2]}) <= 1e-6)
                    continue;
                int& o = owner[static_cast<size_t>(ty) * size + tx];
                shared += o >= 0;
                o = tri.second;
            }
    }
    EXPECT_EQ(shared, 0) << "texels painted for two surfaces";
}

TEST(PteroModel, FacesForwardWithASixtyUnitWingspan)
{
    const std::vector<math::vector>& p = Ptero().mesh.positions;
    math::vector lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    int nose = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        lo = math::vector(std::min(lo.x, p[i].x), std::min(lo.y, p[i].y), std::min(lo.z, p[i].z));
        hi = math::vector(std::max(hi.x, p[i].x), std::max(hi.y, p[i].y), std::max(hi.z, p[i].z));
        if (p[i].x > p[nose].x)
            nose = static_cast<int>(i);
    }
    EXPECT_NEAR(hi.y - lo.y, kSpan, 0.05f * kSpan) << "wingspan";
    EXPECT_NEAR(hi.y, -lo.y, 0.05f) << "the wings differ";
    // The beak leads, on the middle line; the body is long, not tall.
    EXPECT_NEAR(p[nose].y, 0.0f, 0.05f);
    EXPECT_GT(hi.x, 0.25f * kSpan);
    EXPECT_GT(hi.x - lo.x, 0.375f * kSpan);
    EXPECT_LT(hi.z - lo.z, 0.2f * kSpan);
    // Gliding, the wings stay spread.
    SPose glide = PoseAt(Tracks[0], 0);
    float span = 0;
    for (const math::vector& v : glide.pos)
        span = std::max(span, std::fabs(v.y));
    EXPECT_GT(2 * span, 0.9f * kSpan);
}

TEST(PteroModel, TracksLoopWithoutAJumpAndTheBeatDownstrokePassesFrame45)
{
    const int tip = LeftTip();
    for (int k = 0; k < 3; ++k)
    {
        const STrackInfo& t = Tracks[k];
        const int len = t.m_nEndFrame - t.m_nStartFrame + 1;
        std::vector<SPose> poses;
        for (int k = 0; k <= len; ++k)
            poses.push_back(PoseAt(t, static_cast<float>(k)));  // k = len wraps to the first frame
        std::vector<float> steps;
        for (int k = 0; k < len; ++k)
            steps.push_back(Step(poses[k], poses[k + 1]));
        const float seam = steps[len - 1], before = steps[len - 2], after = steps[0];
        EXPECT_GT(*std::min_element(steps.begin(), steps.end()), 0.0f) << "a frame repeats in track " << t.m_nStartFrame;
        EXPECT_LE(seam, 1.5f * std::max(before, after)) << "jump from frame " << t.m_nEndFrame << " to " << t.m_nStartFrame;
        EXPECT_GE(seam, 0.5f * std::min(before, after)) << "pause from frame " << t.m_nEndFrame << " to " << t.m_nStartFrame;

        float tipLo = 1e9f, tipHi = -1e9f;
        for (const SPose& pose : poses)
        {
            tipLo = std::min(tipLo, pose.pos[tip].z);
            tipHi = std::max(tipHi, pose.pos[tip].z);
        }
        if (t.m_nStartFrame == 1)
        {
            EXPECT_GT(tipHi - tipLo, 0.025f * kSpan) << "the glide does not sway";
            EXPECT_LT(tipHi - tipLo, 0.2f * kSpan) << "the glide flaps";
        }
        else if (t.m_nStartFrame == 41)
        {
            EXPECT_GT(tipHi - tipLo, 0.25f * kSpan) << "a shallow wing beat";
            EXPECT_LT(tipHi - tipLo, 0.625f * kSpan);
            const int k45 = 45 - t.m_nStartFrame;
            EXPECT_LT(poses[k45].pos[tip].z, poses[k45 - 1].pos[tip].z);
            EXPECT_LT(poses[k45 + 1].pos[tip].z, poses[k45].pos[tip].z);
        }
        else
        {
            // Banked: the right wing tip stays above the left one.
            int right = tip;
            const std::vector<math::vector>& bind = Ptero().mesh.positions;
            for (size_t i = 0; i < bind.size(); ++i)
                if (bind[i].y < bind[right].y)
                    right = static_cast<int>(i);
            for (const SPose& pose : poses)
                EXPECT_GT(pose.pos[right].z - pose.pos[tip].z, 0.05f * kSpan);
        }
    }
}

TEST(PteroModel, MeshStaysWholeInEveryPose)
{
    const STerrainFile& m = Ptero().mesh;
    for (int k = 0; k < 3; ++k)
    {
        const STrackInfo& t = Tracks[k];
        const int len = t.m_nEndFrame - t.m_nStartFrame + 1;
        for (float k = 0; k < len; k += 0.5f)
        {
            const SPose pose = PoseAt(t, k);
            int flipped = 0, stretched = 0;
            float longest = 0;  // the largest growth of an edge
            for (const STerrainFile::SFace& f : m.faces)
            {
                const math::vector* p[3] = {&pose.pos[f.v[0]], &pose.pos[f.v[1]], &pose.pos[f.v[2]]};
                math::vector n = math::cross(*p[1] - *p[0], *p[2] - *p[0]);
                math::vector corners = pose.normal[f.v[0]] + pose.normal[f.v[1]] + pose.normal[f.v[2]];
                if (math::dot(n, corners) <= 0)
                    ++flipped;
                for (int e = 0; e < 3; ++e)
                {
                    int a = f.v[e], b = f.v[(e + 1) % 3];
                    float ratio = math::length(pose.pos[a] - pose.pos[b]) / math::length(m.positions[a] - m.positions[b]);
                    if (ratio > 2.5f)
                        ++stretched;
                    longest = std::max(longest, ratio);
                }
            }
            const int frame = t.m_nStartFrame + static_cast<int>(k);
            EXPECT_EQ(flipped, 0) << "faces turned inside out near frame " << frame;
            EXPECT_EQ(stretched, 0) << "edges torn or spiked near frame " << frame << ", up to " << longest << " times";
        }
    }
}

namespace
{
// An orthographic view of 1.1 wingspans square around the model's middle from
// the direction `from`, and the depth of the nearest faces that face the eye
// (cull = GL_BACK) or face away from it (cull = GL_FRONT).
std::vector<float> Depths(CModel& model, const math::vector& from, GLenum cull, int size)
{
    const float half = 0.55f * kSpan;
    const math::vector centre = math::vector(2, 0, 1) * (kSpan / 40.0f), eye = centre + math::normalize(from) * (1.25f * kSpan);
    const math::vector up = std::fabs(from.z) > 0.9f ? math::vector(1, 0, 0) : math::vector(0, 0, 1);
    glViewport(0, 0, size, size);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -2.5f * kSpan, 2.5f * kSpan);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
    glCullFace(cull);
    math::matrix world;
    model.Draw(world);
    std::vector<float> depth(static_cast<size_t>(size) * size);
    glReadPixels(0, 0, size, size, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}
}

TEST(PteroModel, LoadsAsACModelWhoseFacesAllFaceOutward)
{
    ASSERT_TRUE(OpenShippedPack());
    const int size = 256;
    CGLTestContext gl(size, size);
    ASSERT_TRUE(gl.Ok());
    gl.MakeCurrent();
    {
        CDrawer director;  // the texture registry and the model manager the saver uses
        CModelManager& models = *director.GetModelManager();
        const int index = models.ModelIndex("models/ptero.smd", &director);
        ASSERT_GE(index, 0);
        CModel& model = *models.m_Models[index];
        EXPECT_EQ(model.Faces().size(), Ptero().mesh.faces.size());
        ASSERT_EQ(model.Shaders().size(), 1u);
        EXPECT_NE(model.Shaders()[0].m_nTexture, 0u);
        glEnable(GL_DEPTH_TEST);
        // Wherever a face is seen from its back (wound the wrong way, or one
        // side of a membrane missing) the nearest back face lies in front of
        // the nearest front face, or no front face is there at all.
        const math::vector views[] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0}, {-1, 0.4f, 0.3f}};
        const float frames[] = {-1, 41, 45, 53};
        for (float frame : frames)
        {
            const STrackInfo& beat = Tracks[2];
            if (frame < 0)
                model.GetSequence()->CalcBoneMatrices(STrackInfo{0, 0, 1.0f, false}, 0);
            else
                model.GetSequence()->CalcBoneMatrices(beat, (frame - beat.m_nStartFrame) / beat.m_fFPS);
            for (const math::vector& from : views)
            {
                const std::vector<float> front = Depths(model, from, GL_BACK, size);
                const std::vector<float> back = Depths(model, from, GL_FRONT, size);
                int covered = 0, wrong = 0;
                for (size_t i = 0; i < front.size(); ++i)
                {
                    covered += front[i] < 1 || back[i] < 1;
                    wrong += front[i] > back[i] + 1e-4f;
                }
                EXPECT_GT(covered, size * size / 400) << "nothing drawn";
                EXPECT_LE(wrong, covered / 200) << "faces seen from behind, frame " << frame << " from " << from.x << " "
                                                << from.y << " " << from.z << ": " << wrong << " of " << covered;
            }
        }
    }
}
