// Uploading decoded samples into a new OpenAL buffer, shared by the WAV and
// Ogg Vorbis decoders.
#pragma once

#include <AL/al.h>

// A new buffer holding size bytes of samples in format at rate; 0 when
// OpenAL refuses, with no buffer left behind and the error state cleared.
ALuint CreateAlBuffer(ALenum format, const void* samples, ALsizei size, ALsizei rate);
