// The snd layer's device, tables and sound functions.
#include "sound/SoundLayer.h"

#include "resources/PackReader.h"
#include "sound/Decoders.h"
#include "sound/SoundDevice.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace snd
{
// Plays sound files through OpenAL sources that callers address by handle, an index into
// SourceArray. sndCreate looks the name up in NameArray, whose entries match BufferArray by index,
// decodes the file on a miss and attaches the buffer to a new source, so sounds of one file share
// one buffer. The other calls turn the handle back into its source. sndInit must come first, since
// sndCreate refuses without a context, and sndDone empties the tables, which ends the life of
// every handle given out before it.
std::vector<ALuint> BufferArray;
std::vector<std::string> NameArray;
std::vector<ALuint> SourceArray;
ALCdevice* sndDevice = nullptr;
ALCcontext* sndContext = nullptr;
}  // namespace snd

namespace
{
// The open device reports a disconnection (ALC_EXT_disconnect), asked once
// when it opens rather than at every frame.
bool g_bDisconnectKnown = false;

// The live source of a handle, or 0 for an invalid or deleted one.
ALuint SourceOf(int handle)
{
    // The sign is tested before the cast. sndCreate's failure value, -1, is turned away here too,
    // so using a failed handle only yields false.
    if (handle < 0 || static_cast<size_t>(handle) >= snd::SourceArray.size())
        return 0;
    return snd::SourceArray[handle];
}

// The source's own relative flag, set in sndCreate, is the sole record of its kind: sndSetPos and
// sndSetMaxDistance need a positional source, sndSetPan the opposite.
bool IsPositional(ALuint source)
{
    ALint relative = AL_FALSE;
    alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
    return relative == AL_FALSE;
}

bool IsOggName(const char* name)
{
    size_t length = std::strlen(name);
    // The case of the ending does not matter, so "wind.OGG" goes to the Vorbis decoder; names
    // without this ending are read as WAV.
    return length > 4 && strcasecmp(name + length - 3, "ogg") == 0;
}

// The shared buffer of a file, read and decoded on first use; 0 on failure.
ALuint BufferFor(const char* name)
{
    for (size_t i = 0; i < snd::NameArray.size(); ++i)
        if (snd::NameArray[i] == name)
            return snd::BufferArray[i];

    std::unique_ptr<IData> data = CPackReader::LoadData(name);
    if (!data)
        return 0;
    const char* image = reinterpret_cast<const char*>(data->GetData());
    unsigned int size = static_cast<unsigned int>(data->GetSize());
    ALuint buffer = IsOggName(name) ? CreateBufferFromOggFileImage(image, size)
                                    : CreateBufferFromWavFileImage(image, size);
    data.reset();
    // The decoders have checked OpenAL's error state already.
    if (buffer == 0)
        return 0;
    // Both tables grow together to keep their indices matched. A failed file is not recorded, so
    // the next sndCreate for it tries again.
    snd::BufferArray.push_back(buffer);
    snd::NameArray.push_back(name);
    return buffer;
}
}  // namespace

bool sndInit()
{
    // An open layer is shut down first, so that its device, context, sources
    // and buffers are released rather than lost.
    if (snd::sndDevice || snd::sndContext)
        sndDone();
    snd::BufferArray.clear();
    snd::NameArray.clear();
    snd::SourceArray.clear();

    const ALCint* attributes = nullptr;
    snd::sndDevice = snd::OpenDevice(&attributes);
    if (snd::sndDevice)
    {
        g_bDisconnectKnown = alcIsExtensionPresent(snd::sndDevice, "ALC_EXT_disconnect") == ALC_TRUE;
        snd::sndContext = alcCreateContext(snd::sndDevice, attributes);
        if (snd::sndContext)
            alcMakeContextCurrent(snd::sndContext);
    }
    // Muted until the master volume is set.
    alListenerf(AL_GAIN, 0.0f);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return snd::sndContext != nullptr;
}

void sndDone()
{
    alListenerf(AL_GAIN, 0.0f);
    // One delete call fails as a whole on any bad name, so sources deleted
    // one by one (left as 0 in the table) stay out of it.
    std::vector<ALuint> sources;
    for (ALuint source : snd::SourceArray)
        if (source != 0)
        {
            alSourceStop(source);
            sources.push_back(source);
        }
    if (!sources.empty())
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    // The sources go first because OpenAL refuses to delete a buffer that is still attached to
    // one.
    if (!snd::BufferArray.empty())
        alDeleteBuffers(static_cast<ALsizei>(snd::BufferArray.size()), snd::BufferArray.data());
    snd::BufferArray.clear();
    snd::NameArray.clear();
    snd::SourceArray.clear();
    alGetError();

    // A context must not be current when it is destroyed, and a device cannot be closed while it
    // still has contexts, hence this order.
    alcMakeContextCurrent(nullptr);
    if (snd::sndContext)
        alcDestroyContext(snd::sndContext);
    if (snd::sndDevice)
        alcCloseDevice(snd::sndDevice);
    snd::sndContext = nullptr;
    snd::sndDevice = nullptr;
    g_bDisconnectKnown = false;
}

int sndCreate(const char* name, int positional)
{
    // An error left by an earlier call would be taken for a failure below, and the decoders expect
    // a clear error state.
    alGetError();
    if (!snd::sndContext || !name)
        return -1;
    ALuint buffer = BufferFor(name);
    if (buffer == 0)
        return -1;

    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0)
        return -1;
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
    // With rolloff 1.5, the gain at distance 400 is 200 / (200 + 1.5 * 200) = 0.4; nearer than 200
    // it stays at 1, and beyond 10000 it falls no further.
    alSourcef(source, AL_REFERENCE_DISTANCE, 200.0f);
    alSourcef(source, AL_MAX_DISTANCE, 10000.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.5f);
    if (alGetError() != AL_NO_ERROR)
    {
        // Only the source is undone; the buffer stays in the table for the next sound of this
        // file.
        alDeleteSources(1, &source);
        alGetError();
        return -1;
    }
    snd::SourceArray.push_back(source);
    return static_cast<int>(snd::SourceArray.size() - 1);
}

bool sndDelete(int handle)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    alSourceStop(source);
    alDeleteSources(1, &source);
    // The slot is zeroed, not erased, so that later handles keep their indices; sndCreate appends
    // and does not reuse it.
    snd::SourceArray[handle] = 0;
    return true;
}

bool sndPlay(int handle, bool loop)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    // Looping is set on every play, so a choice made for an earlier play does not carry over.
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    return true;
}

bool sndStop(int handle)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    alSourceStop(source);
    return true;
}

bool sndIsPlaying(int handle)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool sndSetPos(int handle, const float* pos)
{
    ALuint source = SourceOf(handle);
    if (!source || !pos || !IsPositional(source))
        return false;
    alSourcefv(source, AL_POSITION, pos);
    return true;
}

bool sndSetMaxDistance(int handle, float distance)
{
    ALuint source = SourceOf(handle);
    if (!source || !IsPositional(source))
        return false;
    alSourcef(source, AL_MAX_DISTANCE, distance);
    return true;
}

bool sndSetPan(int handle, float pan)
{
    ALuint source = SourceOf(handle);
    if (!source || IsPositional(source))
        return false;
    // On the unit circle in the listener's frame (x right, -z ahead).
    float angle = static_cast<float>(static_cast<double>(1.0f - pan) * M_PI * 0.5);
    // Pan 0 gives the angle pi/2, straight ahead; 1 gives 0, to the right; -1 gives pi, to the
    // left. The distance of 1 is below sndCreate's reference distance, so panning leaves the gain
    // alone.
    alSource3f(source, AL_POSITION, std::cos(angle), 0.0f, -std::sin(angle));
    return true;
}

bool sndSetPitch(int handle, float pitch)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    alSourcef(source, AL_PITCH, pitch);
    return true;
}

bool sndSetVolume(int handle, float gain)
{
    ALuint source = SourceOf(handle);
    if (!source)
        return false;
    alSourcef(source, AL_GAIN, gain);
    return true;
}

bool sndSetMasterVolume(float gain)
{
    alListenerf(AL_GAIN, gain);
    return true;
}

void sndSetListenerPos(const float* pos, const float* at, const float* up)
{
    if (pos)
        alListenerfv(AL_POSITION, pos);
    // OpenAL takes both vectors in one call, so one without the other leaves the orientation as it
    // was.
    if (at && up)
    {
        const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
        alListenerfv(AL_ORIENTATION, orientation);
    }
}

bool sndMakeCurrentContext()
{
    if (!snd::sndContext)
        return false;
    return alcMakeContextCurrent(snd::sndContext) == ALC_TRUE;
}

bool sndPause(bool pause)
{
    // Pausing is an optional extension that acts on the whole device, so no single source changes
    // its state.
    if (!snd::sndDevice || alcIsExtensionPresent(snd::sndDevice, "ALC_SOFT_pause_device") != ALC_TRUE)
        return false;
    auto call = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
        alcGetProcAddress(snd::sndDevice, pause ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT"));
    if (!call)
        return false;
    call(snd::sndDevice);
    return true;
}

bool sndDeviceLost()
{
    if (!snd::sndDevice || !g_bDisconnectKnown)
        return false;
    // Starts as connected, so a query that writes nothing does not count as a loss.
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(snd::sndDevice, ALC_CONNECTED, 1, &connected);
    return connected == ALC_FALSE;
}
