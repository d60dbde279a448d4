// PCM WAV images: the canonical 44-byte header only; the samples go to
// OpenAL straight from the image, unconverted.
#include "sound/Decoders.h"

#include "sound/AlBuffer.h"

#include <AL/al.h>
#include <cstdint>
#include <cstring>

namespace
{
const unsigned int kHeaderSize = 44;

// Little-endian fields, assembled byte by byte.
uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
}  // namespace

unsigned int CreateBufferFromWavFileImage(const char* image, unsigned int size)
{
    if (!image || size < kHeaderSize)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(image);
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVEfmt ", 8) != 0 ||
        std::memcmp(p + 36, "data", 4) != 0)
        return 0;
    if (ReadU16(p + 20) != 1)
        return 0;
    unsigned int channels = ReadU16(p + 22);
    if (channels != 1 && channels != 2)
        return 0;
    uint32_t rate = ReadU32(p + 24);
    const uint16_t bits = ReadU16(p + 34);
    uint32_t dataSize = ReadU32(p + 40);
    // 64-bit sum: a huge data size cannot wrap around and pass.
    if (static_cast<uint64_t>(kHeaderSize) + dataSize > size)
        return 0;
    if (dataSize > 0x7fffffffu || rate > 0x7fffffffu)
        return 0;

    // OpenAL takes 8- and 16-bit samples only; any other depth would play
    // as noise if taken for one of them.
    ALenum format;
    if (bits == 8)
        format = channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    else if (bits == 16)
        format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    else
        return 0;

    return CreateAlBuffer(format, p + kHeaderSize, static_cast<ALsizei>(dataSize), static_cast<ALsizei>(rate));
}
