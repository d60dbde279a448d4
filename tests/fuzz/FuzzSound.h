// The check both sound targets make on the OpenAL stand-in: a buffer comes
// back only with its whole sample range inside the image (the stand-in reads
// all of it), and a refusal leaves no buffer and no pending error behind.
#pragma once

#include "ALStub.h"
#include "FuzzSupport.h"

#include <AL/al.h>

inline void CheckSoundBuffer(ALuint buffer)
{
    FUZZ_CHECK(alGetError() == AL_NO_ERROR);
    FUZZ_CHECK(FuzzAlLiveBuffers() == (buffer ? 1u : 0u));
    if (buffer)
        alDeleteBuffers(1, &buffer);
    FUZZ_CHECK(FuzzAlLiveBuffers() == 0);
}
