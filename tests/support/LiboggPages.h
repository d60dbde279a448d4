// The pages libogg's own sync finds reading an image forward, as Tremor's
// reader does: the reference the decoder's one-pass page reader is held to
// (sound/OggPages.h). libogg checksums every candidate page in full, so
// keep the images small.
#pragma once

#include "sound/OggPages.h"

#include <cstdint>
#include <cstring>
#include <ogg/ogg.h>
#include <vector>

inline std::vector<SOggPage> LiboggPages(const unsigned char* image, size_t size)
{
    std::vector<SOggPage> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    if (size)
    {
        std::memcpy(ogg_sync_buffer(&sync, static_cast<long>(size)), image, size);
        ogg_sync_wrote(&sync, static_cast<long>(size));
    }
    int32_t at = 0;
    for (;;)
    {
        ogg_page page;
        const long n = ogg_sync_pageseek(&sync, &page);
        if (n == 0)
            break;
        if (n > 0)
            pages.push_back(SOggPage{at, static_cast<int32_t>(n), static_cast<uint32_t>(ogg_page_serialno(&page)),
                                     ogg_page_bos(&page) != 0});
        at += static_cast<int32_t>(n < 0 ? -n : n);
    }
    ogg_sync_clear(&sync);
    return pages;
}

inline bool SamePages(const std::vector<SOggPage>& a, const std::vector<SOggPage>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_nStart != b[i].m_nStart || a[i].m_nLength != b[i].m_nLength || a[i].m_nSerial != b[i].m_nSerial ||
            a[i].m_bBos != b[i].m_bBos)
            return false;
    return true;
}
