// Reads the pages of an Ogg image the way Tremor's reader does (libogg's
// sync: a page is a capture pattern with a valid checksum; anything else is
// skipped byte by byte), checks that they form a plain chain of links, and
// opens every later link without seeking.
#include "sound/OggLinks.h"

#include "sound/MemStream.h"

#include <algorithm>
#include <cstring>
#include <ogg/ogg.h>
#include <tremor/ivorbisfile.h>
#include <vector>

namespace
{
// A page's header, segment table and body together never exceed this.
const int32_t kMaxPage = 27 + 255 + 255 * 255;

struct SPage
{
    int32_t m_nStart;
    uint32_t m_nSerial;
    bool m_bBos;
};

// The pages a reader going forward from `from` meets, in order; with
// firstOnly, only the one that starts right at `from`, if any.
std::vector<SPage> Pages(const unsigned char* image, int32_t size, int32_t from, bool firstOnly)
{
    std::vector<SPage> pages;
    const int32_t length = firstOnly ? std::min(size - from, kMaxPage) : size - from;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, length);
    if (buffer && length > 0)
    {
        std::memcpy(buffer, image + from, static_cast<size_t>(length));
        ogg_sync_wrote(&sync, length);
        int32_t at = from;
        for (;;)
        {
            ogg_page page;
            const long n = ogg_sync_pageseek(&sync, &page);
            if (n == 0 || (firstOnly && n < 0))
                break;
            if (n > 0)
                pages.push_back(SPage{at, static_cast<uint32_t>(ogg_page_serialno(&page)), ogg_page_bos(&page) != 0});
            at += static_cast<int32_t>(n < 0 ? -n : n);
            if (firstOnly)
                break;
        }
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Tremor's first-link open of the image from offset on, as a stream that
// cannot seek.
bool LinkOpens(const unsigned char* image, int32_t size, int32_t offset)
{
    SMemStream stream = {image + offset, size - offset, 0};
    ov_callbacks callbacks = {mem_read_func, nullptr, mem_close_func, mem_tell_func};
    OggVorbis_File file;
    if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) < 0)
        return false;
    ov_clear(&file);
    return true;
}
}  // namespace

bool OggLaterLinksOpen(const unsigned char* image, int32_t size)
{
    if (!image || size <= 0)
        return true;
    const std::vector<SPage> pages = Pages(image, size, 0, false);

    // The seekable open bisects the image and may land anywhere: a valid page
    // hidden inside another page's body is a page it can find but a forward
    // read never meets. Well-formed files have none.
    size_t next = 0;
    for (int32_t pos = 0; pos + 4 <= size; ++pos)
    {
        if (std::memcmp(image + pos, "OggS", 4) != 0)
            continue;
        while (next < pages.size() && pages[next].m_nStart < pos)
            ++next;
        if (next < pages.size() && pages[next].m_nStart == pos)
            continue;
        if (!Pages(image, size, pos, true).empty())
            return false;
    }

    // Each link is its beginning-of-stream pages, then pages of those
    // serial numbers only; a link starts on a beginning-of-stream page.
    std::vector<uint32_t> serials;
    bool opening = true;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const SPage& p = pages[i];
        if (p.m_bBos && !opening)
        {
            // A later link: its headers must open on their own.
            if (!LinkOpens(image, size, p.m_nStart))
                return false;
            serials.clear();
            opening = true;
        }
        if (opening && p.m_bBos)
        {
            serials.push_back(p.m_nSerial);
            continue;
        }
        opening = false;
        if (std::find(serials.begin(), serials.end(), p.m_nSerial) == serials.end())
            return false;
    }
    return true;
}
