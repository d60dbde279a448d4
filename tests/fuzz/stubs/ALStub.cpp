// The buffer calls of OpenAL 1.1, answered from a table of live names.
#include "ALStub.h"

#include <AL/al.h>

#include <set>

namespace
{
// Hands out buffer names and keeps the live ones in a set, which the upload and delete calls
// consult and FuzzAlLiveBuffers counts. Failures go through SetError into one pending code, which
// alGetError returns and clears. Samples are read but not stored.
std::set<ALuint> g_Live;
ALuint g_nNext = 1;
ALenum g_eError = AL_NO_ERROR;
volatile unsigned char g_nSink;

void SetError(ALenum error)
{
    // The first error stays until it is fetched; later ones are dropped.
    if (g_eError == AL_NO_ERROR)
        g_eError = error;
}

int FrameBytes(ALenum format)
{
    switch (format)
    {
    case AL_FORMAT_MONO8: return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8: return 2;
    case AL_FORMAT_STEREO16: return 4;
    default: return 0;
    }
}
}  // namespace

size_t FuzzAlLiveBuffers()
{
    return g_Live.size();
}

extern "C" {

ALenum alGetError(void)
{
    const ALenum error = g_eError;
    g_eError = AL_NO_ERROR;
    return error;
}

void alGenBuffers(ALsizei n, ALuint* buffers)
{
    if (n < 0 || (n > 0 && !buffers))
        return SetError(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i)
    {
        buffers[i] = g_nNext++;
        g_Live.insert(buffers[i]);
    }
}

void alDeleteBuffers(ALsizei n, const ALuint* buffers)
{
    if (n < 0 || (n > 0 && !buffers))
        return SetError(AL_INVALID_VALUE);
    // Names are all checked before any is erased, so one bad name deletes nothing.
    for (ALsizei i = 0; i < n; ++i)
        if (buffers[i] != 0 && !g_Live.count(buffers[i]))
            return SetError(AL_INVALID_NAME);
    for (ALsizei i = 0; i < n; ++i)
        g_Live.erase(buffers[i]);
}

void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq)
{
    if (!g_Live.count(buffer))
        return SetError(AL_INVALID_NAME);
    const int frame = FrameBytes(format);
    // Must come before the size test, which divides by frame.
    if (frame == 0)
        return SetError(AL_INVALID_ENUM);
    if (size < 0 || freq < 1 || size % frame != 0 || (size > 0 && !data))
        return SetError(AL_INVALID_VALUE);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    unsigned char sum = 0;
    // Touches every byte so that a sanitizer sees an overrun; the volatile sink keeps the loop
    // from being optimised away.
    for (ALsizei i = 0; i < size; ++i)
        sum = static_cast<unsigned char>(sum + bytes[i]);
    g_nSink = sum;
}

}  // extern "C"
