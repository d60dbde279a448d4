// The Ogg Vorbis decoder (Tremor reading through the memory stream) over any
// bytes. Besides LeakSanitizer's check, nothing at all may stay allocated
// after a call: Tremor's seekable open loses memory on chains with a bad
// later link unless the decoder refuses them first. The decoder's one-pass
// page reader must find the pages libogg's own reader finds (compared on
// inputs small enough for libogg's reader, which checksums every candidate
// page in full, to stay quick).
#include "FuzzSound.h"
#include "sound/Decoders.h"
#include "sound/OggLinks.h"

#include <cstring>
#include <ogg/ogg.h>
#include <sanitizer/allocator_interface.h>

namespace
{
void CheckPagesAgainstLibogg(const uint8_t* data, size_t size)
{
    bool hidden = false;
    const std::vector<SOggPage> pages = OggReadPages(data, static_cast<int32_t>(size), &hidden);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    if (size)
    {
        std::memcpy(ogg_sync_buffer(&sync, static_cast<long>(size)), data, size);
        ogg_sync_wrote(&sync, static_cast<long>(size));
    }
    size_t i = 0;
    int32_t at = 0;
    for (;;)
    {
        ogg_page page;
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n == 0)
            break;
        if (n > 0)
        {
            FUZZ_CHECK(i < pages.size() && pages[i].m_nStart == at && pages[i].m_nLength == n);
            FUZZ_CHECK(pages[i].m_nSerial == static_cast<uint32_t>(ogg_page_serialno(&page)));
            FUZZ_CHECK(pages[i].m_bBos == (ogg_page_bos(&page) != 0));
            ++i;
        }
        at += static_cast<int32_t>(n < 0 ? -n : n);
    }
    ogg_sync_clear(&sync);
    FUZZ_CHECK(i == pages.size());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t before = __sanitizer_get_current_allocated_bytes();
    CheckSoundBuffer(CreateBufferFromOggFileImage(reinterpret_cast<const char*>(data), static_cast<unsigned>(size)));
    if (size <= 16384)
        CheckPagesAgainstLibogg(data, size);
    FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() == before);
    return 0;
}
