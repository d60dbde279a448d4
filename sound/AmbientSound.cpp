// The process-wide ambient sound controller over the snd layer.
#include "sound/AmbientSound.h"

#include "sound/SoundLayer.h"

CAmbientSound AmbientSound;

void CAmbientSound::Init()
{
    // Open already: opening again would drop every sound made on the layer
    // (and, but for sndInit's own guard, leave its device open).
    if (m_bInitialized)
        return;
    sndInit();
    m_bInitialized = true;
}

void CAmbientSound::Done()
{
    if (!m_bInitialized)
        return;
    sndDone();
    m_bInitialized = false;
}

void CAmbientSound::SetVolume(float volume)
{
    if (m_bInitialized)
        sndSetMasterVolume(volume);
}

void CAmbientSound::Update()
{
    if (m_bInitialized && sndDeviceLost())
        Done();
}
