// Offscreen sound: OpenAL Soft's loopback device mixes into memory only when
// asked, so an offscreen run driven by a virtual clock can write exactly what
// a listener would have heard, frame by frame, with no sound card.
#include "sound/SoundDevice.h"
#include "sound/SoundLayer.h"

#include <AL/alext.h>

namespace snd
{
int LoopbackRate = 0;
bool LoopbackOpen = false;

ALCdevice* OpenDevice(const ALCint** attributes)
{
    *attributes = nullptr;
    LoopbackOpen = false;
    if (LoopbackRate <= 0)
        return alcOpenDevice(nullptr);
    static ALCint s_Attributes[7];
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!open || !supported)
        return nullptr;
    ALCdevice* device = open(nullptr);
    if (!device)
        return nullptr;
    if (!supported(device, LoopbackRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT))
    {
        alcCloseDevice(device);
        return nullptr;
    }
    const ALCint attrs[7] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                             ALC_FREQUENCY, LoopbackRate, 0};
    for (int i = 0; i < 7; ++i)
        s_Attributes[i] = attrs[i];
    *attributes = s_Attributes;
    LoopbackOpen = true;
    return device;
}
}  // namespace snd

void sndUseLoopback(int rate)
{
    snd::LoopbackRate = rate > 0 ? rate : 0;
}

bool sndRenderSamples(int16_t* out, int frames)
{
    if (!out || frames <= 0)
        return false;
    static LPALCRENDERSAMPLESSOFT s_pRender = nullptr;
    if (!s_pRender)
        s_pRender = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!snd::LoopbackOpen || !snd::sndDevice || !s_pRender)
    {
        for (int i = 0; i < 2 * frames; ++i)
            out[i] = 0;
        return false;
    }
    s_pRender(snd::sndDevice, out, frames);
    return true;
}
