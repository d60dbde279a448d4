// The pterodactyl's behaviour. All pterodactyls share one model and so one
// skeleton: each evaluates its own track (and cross-fade) into it right
// before it captures or draws the pose.
#include "actors/Ptero.h"

#include "anim/Model.h"
#include "anim/ModelManager.h"
#include "core/ISys.h"
#include "core/Time.h"
#include "sound/SoundLayer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
const char* const kModelName = "models/ptero.smd";

// Past this many seconds from the time base the float times are moved back
// by whole seconds; below it every time is exact to a few microseconds.
const double kRebaseAfter = 1024.0;
}  // namespace

CPtero::CPtero()
    : m_pTrack(nullptr), m_pEvents(nullptr), m_fTrackStart(0.0f), m_fBlendTime(0.0f), m_fLastFrame(-1.0f),
      m_pModel(nullptr), m_fNextThink(0.0f), m_nSndFly(-1), m_nSndCry1(-1), m_nSndCry2(-1), m_nSndCry3(-1),
      m_nSndWind(-1), m_nSndPtero1(-1), m_nSndPtero2(-1), m_pSys(nullptr), m_dTimeBase(0.0)
{
    m_WorldMatrix[12] = 1e20f;
    m_WorldMatrix[13] = 1e20f;
    m_WorldMatrix[14] = 1e20f;
}

bool CPtero::Init(ISys* sys)
{
    m_pSys = sys;
    if (!sys)
        return false;
    CModelManager* models = sys->GetModelManager();
    const int index = models ? models->ModelIndex(kModelName, sys) : -1;
    if (index < 0 || index >= static_cast<int>(models->m_Models.size()))
    {
        m_pModel = nullptr;
        return false;
    }
    m_pModel = models->m_Models[index];
    if (!m_pModel)
        return false;

    if (sys->IsMainScreen())
    {
        m_nSndFly = sndCreate("sound/fly8bit.wav", 1);
        m_nSndCry1 = sndCreate("sound/cry8bit1.wav", 1);
        m_nSndCry2 = sndCreate("sound/cry8bit2.wav", 1);
        m_nSndCry3 = sndCreate("sound/cry8bit3.wav", 1);
        m_nSndWind = sndCreate("sound/wind8bit.wav", 1);
        m_nSndPtero1 = sndCreate("sound/ptero8bit.wav", 1);
        m_nSndPtero2 = sndCreate("sound/ptero8bit2.wav", 1);
        sndSetVolume(m_nSndCry1, 0.3f);
        sndSetVolume(m_nSndCry2, 0.5f);
        sndSetVolume(m_nSndCry3, 0.5f);
        sndSetVolume(m_nSndPtero1, 0.3f);
        sndSetVolume(m_nSndPtero2, 0.3f);
    }
    _SetAnimationTrack(&ptero::TrackArray[0], 0.0f);
    m_pEvents = ptero::EventArray;
    return true;
}

void CPtero::SetMatrix(math::matrix& m)
{
    m_WorldMatrix = m;
}

float CPtero::_Now() const
{
    return static_cast<float>(m_pSys->GetFilteredTime() - m_dTimeBase);
}

// A float clock of ever-growing seconds steps in 1/64 s after three days and
// the motion judders. The base moves on instead, carrying every stored time
// along; a looping track that has played for a while has its start moved on by
// whole laps, and its frame positions by whole track lengths, which leaves its
// pose and its events where they were. A cross-fade still running keeps its
// start; one that is over is ended for good first, since the moved start
// would otherwise put the track back inside its fade.
void CPtero::_KeepTimesSmall()
{
    const double elapsed = m_pSys->GetFilteredTime() - m_dTimeBase;
    if (!(elapsed >= kRebaseAfter))
        return;
    const double shift = std::floor(elapsed);
    m_dTimeBase += shift;
    m_fTrackStart = static_cast<float>(m_fTrackStart - shift);
    m_fNextThink = static_cast<float>(m_fNextThink - shift);

    if (!m_pTrack || !m_pTrack->m_bLoop || !(m_pTrack->m_fFPS > 0.0f))
        return;
    const int len = m_pTrack->m_nEndFrame - m_pTrack->m_nStartFrame + 1;
    const double played = static_cast<double>(_Now()) - m_fTrackStart;
    if (len <= 0 || played < m_fBlendTime)
        return;
    m_fBlendTime = 0.0f;
    const double lap = len / static_cast<double>(m_pTrack->m_fFPS);
    const double laps = std::floor(played / lap);
    m_fTrackStart = static_cast<float>(m_fTrackStart + laps * lap);
    m_fLastFrame = static_cast<float>(m_fLastFrame - laps * len);
}

void CPtero::_SetAnimationTrack(STrackInfo* track, float blendTime)
{
    CSequence* seq = m_pModel->GetSequence();
    // The present pose, a cross-fade in progress included, is what the next
    // cross-fade starts from.
    _UpdateBones();
    seq->GetSnapshot(&m_Snapshot);
    if (track == m_pTrack && track->m_bLoop)
    {
        // The same looping track goes on; any cross-fade ends.
        m_fBlendTime = 0.0f;
        return;
    }
    m_pTrack = track;
    m_fTrackStart = _Now();
    m_fBlendTime = blendTime;
    m_fLastFrame = static_cast<float>(track->m_nStartFrame) - 1.0f;
}

void CPtero::_UpdateBones()
{
    if (!m_pTrack)
        return;
    CSequence* seq = m_pModel->GetSequence();
    const float t = _Now();
    seq->CalcBoneMatrices(*m_pTrack, t - m_fTrackStart);
    if (!m_Snapshot.m_States.empty() && m_fTrackStart + m_fBlendTime > t)
    {
        float w = (t - m_fTrackStart) / m_fBlendTime;
        if (w < 0.0f)
            w = 0.0f;
        if (w > 1.0f)
            w = 1.0f;
        seq->BlendBoneMatrices(&m_Snapshot, w);
    }
}

void CPtero::Draw()
{
    _UpdateBones();
    m_pModel->Draw(m_WorldMatrix);
}

void CPtero::Think()
{
    _KeepTimesSmall();
    const bool mainScreen = m_pSys->IsMainScreen();
    if (mainScreen)
    {
        const float pos[3] = {m_WorldMatrix[12], m_WorldMatrix[13], m_WorldMatrix[14]};
        for (int32_t handle : {m_nSndFly, m_nSndCry1, m_nSndCry2, m_nSndCry3, m_nSndWind, m_nSndPtero1, m_nSndPtero2})
            sndSetPos(handle, pos);
        if (!sndIsPlaying(m_nSndWind))
            sndPlay(m_nSndWind, true);
    }

    _GenEvents();

    const float t = _Now();
    if (t > m_fNextThink)
    {
        // Random draws in a fixed order: track, delay, then sound and pitch.
        const int track = std::rand() % 3;
        _SetAnimationTrack(&ptero::TrackArray[track], 0.5f);
        m_fNextThink = t + RangeRand(2.0f, 4.0f);
        if (mainScreen)
        {
            const int32_t choice[6] = {-1, m_nSndCry2, m_nSndCry3, m_nSndPtero1, m_nSndPtero2, m_nSndCry1};
            const int k = std::rand() % 6;
            if (k != 0 && !sndIsPlaying(choice[k]))
            {
                sndSetPitch(choice[k], RangeRand(0.8f, 1.2f));
                sndPlay(choice[k], false);
            }
        }
    }
}

// Fires the events of every whole frame passed since the last scan, once
// per lap of a looping track, grouped by event.
void CPtero::_GenEvents()
{
    if (!m_pEvents || !m_pTrack)
        return;
    const float t = _Now();
    const float f = (t - m_fTrackStart) * m_pTrack->m_fFPS + static_cast<float>(m_pTrack->m_nStartFrame);
    // The clock keeps frame positions small; anything else is not scanned.
    if (!(std::fabs(f) < 1e9f) || !(std::fabs(m_fLastFrame) < 1e9f))
    {
        m_fLastFrame = f;
        return;
    }
    const int64_t cur = static_cast<int64_t>(std::floor(f));
    const int64_t prev = static_cast<int64_t>(std::floor(m_fLastFrame));
    if (cur != prev)
        for (const SAnimationEvent* e = m_pEvents; e->m_nFrame >= 0 && e->m_nEvent >= 0; ++e)
            for (int64_t i = prev + 1; i <= cur; ++i)
                if (static_cast<int>(WrapFrame(*m_pTrack, static_cast<float>(i))) == e->m_nFrame)
                    ProcessEvents(e->m_nEvent);
    m_fLastFrame = f;
}

void CPtero::ProcessEvents(int event)
{
    if (!m_pSys->IsMainScreen() || event != ptero::kEventFly)
        return;
    sndSetPitch(m_nSndFly, RangeRand(0.95f, 1.05f));
    sndPlay(m_nSndFly, false);
}
