// The model sheet: five rows of five cells, each the model drawn by
// CModel::Draw against a plain sky. Row 1: the bind pose from the right side,
// above, below, the front and three quarters; row 2: the glide (frames 1, 5,
// 9, 13, 17) from above and in front; row 3: the soaring bank (21 to 37)
// from behind; rows 4 and 5: the wing beat (41, 45, 49, 53, 57) from the
// front and from the side. The camera is framed on the bind pose's bounding
// sphere, so a model of any size fills its cells.
#include "platform/offscreen/ModelSheet.h"

#include "actors/Ptero.h"
#include "anim/Model.h"
#include "anim/ModelManager.h"
#include "core/Drawer.h"
#include "host/Bundle.h"
#include "platform/offscreen/EglOffscreen.h"
#include "platform/offscreen/PngWriter.h"
#include "resources/PackReader.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const char* const kModel = "models/ptero.smd";
const int kCell = 240;
const int kColumns = 5;
const int kRows = 5;
const float kFieldOfView = 40.0f;

// The pterodactyl's tracks: glide, soaring bank, wing beat.
const STrackInfo* const kTracks = ptero::TrackArray;

struct SCell
{
    math::vector m_From;  // direction from the model to the eye
    int m_nTrack;         // -1: the bind pose
    int m_nFrame;
};

const math::vector kSide(0.0f, -1.0f, 0.08f), kAbove(0.0f, 0.0f, 1.0f), kBelow(0.0f, 0.0f, -1.0f),
    kFront(1.0f, 0.0f, 0.12f), kQuarter(0.7f, -0.6f, 0.45f), kBehind(-1.0f, 0.0f, 0.35f), kBeatSide(0.35f, -1.0f, 0.2f);

const SCell kSheet[kRows * kColumns] = {
    {kSide, -1, 0},      {kAbove, -1, 0},     {kBelow, -1, 0},     {kFront, -1, 0},     {kQuarter, -1, 0},
    {kQuarter, 0, 1},    {kQuarter, 0, 5},    {kQuarter, 0, 9},    {kQuarter, 0, 13},   {kQuarter, 0, 17},
    {kBehind, 1, 21},    {kBehind, 1, 25},    {kBehind, 1, 29},    {kBehind, 1, 33},    {kBehind, 1, 37},
    {kFront, 2, 41},     {kFront, 2, 45},     {kFront, 2, 49},     {kFront, 2, 53},     {kFront, 2, 57},
    {kBeatSide, 2, 41},  {kBeatSide, 2, 45},  {kBeatSide, 2, 49},  {kBeatSide, 2, 53},  {kBeatSide, 2, 57},
};

void Pose(CModel& model, int track, int frame)
{
    if (track < 0)
    {
        model.GetSequence()->CalcBoneMatrices(STrackInfo{0, 0, 1.0f, false}, 0.0f);
        return;
    }
    const STrackInfo& t = kTracks[track];
    model.GetSequence()->CalcBoneMatrices(t, static_cast<float>(frame - t.m_nStartFrame) / t.m_fFPS);
}

// Centre and radius of the model in its bind pose.
void Bounds(CModel& model, math::vector* centre, float* radius)
{
    Pose(model, -1, 0);
    CSequence& seq = *model.GetSequence();
    math::vector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    std::vector<math::vector> points;
    for (const CModel::SVertex& v : model.Vertices())
    {
        math::vector p = v.m_nBone >= 0 ? math::transform_point(seq.GetBoneMatrix(v.m_nBone), v.m_Pos) : v.m_Pos;
        lo = math::vector(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = math::vector(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        points.push_back(p);
    }
    *centre = (lo + hi) * 0.5f;
    *radius = 0;
    for (const math::vector& p : points)
        *radius = std::max(*radius, math::length(p - *centre));
}

void DrawCell(CModel& model, const SCell& cell, int column, int row, const math::vector& centre, float radius)
{
    const int x = column * kCell, y = (kRows - 1 - row) * kCell;
    glViewport(x, y, kCell, kCell);
    glScissor(x + 1, y + 1, kCell - 2, kCell - 2);
    glClearColor(0.62f, 0.74f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const float distance = 1.1f * radius / std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, 1.0, distance * 0.1, distance * 3.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const math::vector from = math::normalize(cell.m_From);
    const math::vector eye = centre + from * distance;
    // Views straight down or up keep the head at the top of the cell.
    const math::vector up = std::fabs(from.z) > 0.9f ? math::vector(1, 0, 0) : math::vector(0, 0, 1);
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);

    Pose(model, cell.m_nTrack, cell.m_nFrame);
    math::matrix world;
    model.Draw(world);
}
}  // namespace

int RunModelSheet(const SOptions& options)
{
    const std::string pack = CBundle::mainBundle().pathForResource("media", "dat");
    if (pack.empty() || !CPackReader::Init(pack.c_str()))
    {
        std::fprintf(stderr, "kestrune: no media pack to read %s from (see --help)\n", kModel);
        return 1;
    }
    const int width = kColumns * kCell, height = kRows * kCell;
    SGLContext* context = g_EglOffscreenBackend.Create(SGLContextRequest{width, height, 0, nullptr});
    if (!context || !g_EglOffscreenBackend.MakeCurrent(context))
    {
        std::fprintf(stderr, "kestrune: no offscreen OpenGL context\n");
        if (context)
            g_EglOffscreenBackend.Destroy(context);
        return 1;
    }

    int status = 0;
    {
        // The director serves the textures and owns the model, as in the saver.
        CDrawer director;
        CModelManager& models = *director.GetModelManager();
        const int index = models.ModelIndex(kModel, &director);
        if (index < 0)
        {
            std::fprintf(stderr, "kestrune: %s in %s does not load\n", kModel, pack.c_str());
            status = 1;
        }
        else
        {
            CModel& model = *models.m_Models[index];
            math::vector centre;
            float radius;
            Bounds(model, &centre, &radius);
            // Dark lines between the cells.
            glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glEnable(GL_DEPTH_TEST);
            glCullFace(GL_BACK);
            for (int i = 0; i < kRows * kColumns; ++i)
                DrawCell(model, kSheet[i], i % kColumns, i / kColumns, centre, radius);
            if (!WriteFramebufferPng(options.m_RenderPath, width, height))
            {
                std::fprintf(stderr, "kestrune: cannot write %s\n", options.m_RenderPath.c_str());
                status = 1;
            }
        }
    }
    g_EglOffscreenBackend.Destroy(context);
    CPackReader::Done();
    return status;
}
