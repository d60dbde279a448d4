// CAmbientSound: ties the sound layer to the saver's start and stop. The
// one process-wide instance, AmbientSound, is shared by every view.
#pragma once

class CAmbientSound
{
public:
    CAmbientSound() : m_bInitialized(false) {}

    // Opens the sound layer (silently without a device); nothing while open.
    void Init();
    // Shuts the layer down if Init opened it.
    void Done();
    // The master gain, 0 to 1, while open.
    void SetVolume(float volume);
    // Once per frame: a device that was lost (unplugged, its sound server
    // gone) shuts the layer down, so that the saver goes on silently; the
    // next Init opens the device again.
    void Update();

    bool IsInitialized() const { return m_bInitialized; }

private:
    bool m_bInitialized;
};

extern CAmbientSound AmbientSound;
