// The Ogg Vorbis decoder (Tremor reading through the memory stream) over any
// bytes. Besides LeakSanitizer's check, nothing at all may stay allocated
// after a call: Tremor's seekable open loses memory on chains with a bad
// later link unless the decoder refuses them first. The decoder's one-pass
// page reader must find the pages libogg's own reader finds (compared on
// inputs small enough for libogg's reader, which checksums every candidate
// page in full, to stay quick).
#include "FuzzSound.h"
#include "sound/Decoders.h"
#include "support/LiboggPages.h"

#include <sanitizer/allocator_interface.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t before = __sanitizer_get_current_allocated_bytes();
    CheckSoundBuffer(CreateBufferFromOggFileImage(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    if (size <= 16384)
    {
        bool hidden = false;
        FUZZ_CHECK(SamePages(OggReadPages(data, static_cast<int32_t>(size), &hidden), LiboggPages(data, size)));
    }
    FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() == before);
    return 0;
}
