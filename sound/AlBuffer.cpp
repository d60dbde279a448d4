// One OpenAL buffer from decoded samples.
#include "sound/AlBuffer.h"

ALuint CreateAlBuffer(ALenum format, const void* samples, ALsizei size, ALsizei rate)
{
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR || buffer == 0)
        return 0;
    alBufferData(buffer, format, samples, size, rate);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &buffer);
        alGetError();
        return 0;
    }
    return buffer;
}
