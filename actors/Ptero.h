// CPtero: one pterodactyl of the scene. Its owner places it every frame
// (SetMatrix) and then calls Think and Draw. It plays one of three looping
// animation tracks of the shared pterodactyl model, switching at random every
// two to four seconds with a half-second cross-fade from the pose of that
// moment; it reacts to animation events; and on the main display it carries
// seven positional sounds: wind, wing beats, cries and calls.
#pragma once

#include "anim/Math.h"
#include "anim/Sequence.h"

#include <cstdint>

class CModel;
class ISys;

// An animation event: fires when the track passes the frame. Lists end at
// the first record with a negative frame or id.
struct SAnimationEvent
{
    int32_t m_nFrame;
    int32_t m_nEvent;
};

namespace ptero
{
// Glide (1-19), soaring bank (21-39), wing beat (41-59); entry 3 is never chosen.
extern STrackInfo TrackArray[4];
// Frame 45: the wing beat's sound (0x1003); 50 and 10 are raised and ignored.
extern SAnimationEvent EventArray[4];

const int32_t kEventFly = 0x1003;
}  // namespace ptero

class CPtero
{
public:
    CPtero();

    // Binds the shared model "models/ptero.smd" and, on the main display,
    // creates the sounds; starts the glide. False without services or model.
    bool Init(ISys* sys);
    void SetMatrix(math::matrix& m);
    // Sound positions, animation events and the random decisions.
    void Think();
    // Poses the shared skeleton as this pterodactyl and draws the model.
    void Draw();
    void ProcessEvents(int event);

    const STrackInfo* Track() const { return m_pTrack; }
    const CSeqSnapshot& Snapshot() const { return m_Snapshot; }
    const math::matrix& WorldMatrix() const { return m_WorldMatrix; }
    CModel* Model() const { return m_pModel; }
    int SoundFly() const { return m_nSndFly; }

private:
    // Tests drive the private steps (a track switch in mid cross-fade).
    friend class CPteroTestAccess;

    void _SetAnimationTrack(STrackInfo* track, float blendTime);
    void _SetAnimationEvents(SAnimationEvent* events) { m_pEvents = events; }
    void _GenEvents();
    void _UpdateBones();
    // The filtered clock as a float, counted from m_dTimeBase.
    float _Now() const;
    void _KeepTimesSmall();

    STrackInfo* m_pTrack;
    SAnimationEvent* m_pEvents;
    float m_fTrackStart;
    float m_fBlendTime;
    float m_fLastFrame;
    CModel* m_pModel;
    CSeqSnapshot m_Snapshot;
    math::matrix m_WorldMatrix;
    float m_fNextThink;
    int32_t m_nSndFly;
    int32_t m_nSndCry1;
    int32_t m_nSndCry2;
    int32_t m_nSndCry3;
    int32_t m_nSndWind;
    int32_t m_nSndPtero1;
    int32_t m_nSndPtero2;
    ISys* m_pSys;
    // The float times above count from here, so that they stay exact after
    // days of running; it moves on in whole seconds (see _KeepTimesSmall).
    double m_dTimeBase;
};
