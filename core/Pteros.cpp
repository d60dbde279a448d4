// The flock: every pterodactyl takes its place from a bone of the camera
// sequence. The camera's own pterodactyl rides "PteroCamera" in the pose the
// camera set-up evaluated this frame; the ten flock members ride "Ptero" at
// ten path times 637 key frames apart, at one key frame per second, drawn
// three times larger. Each thinks right after it is placed, so its sounds are
// where it is drawn.
#include "core/Camera.h"
#include "core/Drawer.h"

namespace
{
const int kFlockSpacing = 637;    // seconds of path time between members
const float kFlockRate = 1.0f;    // key frames per second of path time
const float kFlockScale = 3.0f;

// The bone's axes to the model's: the model faces along the bone's z axis
// (its x), with the bone's x to its left (its y) and the bone's y up (its z).
math::matrix Placement(const math::matrix& b)
{
    math::matrix w;
    w[0] = b[8], w[1] = b[9], w[2] = b[10], w[3] = 0.0f;
    w[4] = b[0], w[5] = b[1], w[6] = b[2], w[7] = 0.0f;
    w[8] = b[4], w[9] = b[5], w[10] = b[6], w[11] = 0.0f;
    w[12] = b[12], w[13] = b[13], w[14] = b[14], w[15] = 1.0f;
    return w;
}
}  // namespace

void CDrawer::DrawPteros()
{
    math::matrix w = Placement(m_CameraSeq.GetBoneMatrix(m_CameraSeq.GetBoneIdByName("PteroCamera")));
    m_CameraPtero.SetMatrix(w);
    m_CameraPtero.Think();
    m_CameraPtero.Draw();

    const int bone = m_CameraSeq.GetBoneIdByName("Ptero");
    if (bone < 0)
        return;
    const int frames = m_CameraSeq.GetFramesCount();
    for (int i = 0; i < 10; ++i)
    {
        const float s = LoopedPathTime(m_dFilteredTime + static_cast<double>(kFlockSpacing) * i, kFlockRate, frames);
        m_CameraSeq.CalcBoneMatrices(s, kFlockRate);
        math::matrix p = Placement(m_CameraSeq.GetBoneMatrix(bone));
        for (int e = 0; e < 12; ++e)
            p[e] *= kFlockScale;
        m_Pteros[i].SetMatrix(p);
        m_Pteros[i].Think();
        m_Pteros[i].Draw();
    }
}

void CDrawer::PrepareToDraw()
{
    m_CameraPtero.Think();
    for (CPtero& ptero : m_Pteros)
        ptero.Think();
}
