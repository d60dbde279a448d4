// Checks that the pages of an Ogg image (sound/OggPages.h) form a plain
// chain of links, and opens every later link without seeking.
#include "sound/OggLinks.h"

#include "sound/MemStream.h"
#include "sound/OggPages.h"

#include <algorithm>
#include <tremor/ivorbisfile.h>
#include <vector>

namespace
{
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
    // The seekable open bisects the image and may land anywhere: a valid page
    // hidden inside another page's body is a page it can find but a forward
    // read never meets. Well-formed files have none.
    bool hidden = false;
    const std::vector<SOggPage> pages = OggReadPages(image, size, &hidden);
    if (hidden)
        return false;

    // Each link is its beginning-of-stream pages, then pages of those
    // serial numbers only; a link starts on a beginning-of-stream page.
    std::vector<uint32_t> serials;
    std::vector<int32_t> laterLinks;
    bool opening = true;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const SOggPage& p = pages[i];
        if (p.m_bBos && !opening)
        {
            laterLinks.push_back(p.m_nStart);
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
    // A later link's headers must open on their own.
    for (int32_t start : laterLinks)
        if (!LinkOpens(image, size, start))
            return false;
    return true;
}
