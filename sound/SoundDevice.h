// The sound layer's own device state, shared by its two files: the layer
// (SoundLayer.cpp) and the choice of device, default or loopback
// (Loopback.cpp). Nothing outside sound/ includes this.
#pragma once

#include <AL/alc.h>

namespace snd
{
extern ALCdevice* sndDevice;
extern ALCcontext* sndContext;

// The device sndInit opens, and the context attributes it needs: the
// loopback device when sndUseLoopback asked for one, else the default device.
ALCdevice* OpenDevice(const ALCint** attributes);
}  // namespace snd
