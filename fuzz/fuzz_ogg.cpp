// The Ogg Vorbis decoder (Tremor reading through the memory stream) over any
// bytes. Tremor loses a list of serial numbers (4 bytes a serial) when the
// headers of a later link of a chain fail, inside ov_open_callbacks; so the
// call runs with LeakSanitizer looking away, and instead at most that much
// may stay allocated after it.
#include "FuzzSound.h"
#include "sound/Decoders.h"

#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t before = __sanitizer_get_current_allocated_bytes();
    __lsan_disable();
    const ALuint buffer = CreateBufferFromOggFileImage(reinterpret_cast<const char*>(data), static_cast<unsigned>(size));
    __lsan_enable();
    CheckSoundBuffer(buffer);
    FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() - before <= 64);
    return 0;
}
