// The WAV decoder over any bytes.
#include "FuzzSound.h"
#include "sound/Decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckSoundBuffer(CreateBufferFromWavFileImage(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    return 0;
}
