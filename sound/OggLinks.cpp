// Walks the pages of an Ogg image (capture pattern, 27-byte header, segment
// table, body; bytes between pages are skipped as Tremor skips them) and
// opens every later link without seeking.
#include "sound/OggLinks.h"

#include "sound/MemStream.h"

#include <algorithm>
#include <cstring>
#include <tremor/ivorbisfile.h>
#include <vector>

namespace
{
const int32_t kPageHeader = 27;

uint32_t ReadU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The next page at or after pos: its start and length, or false at the end.
bool NextPage(const unsigned char* image, int32_t size, int32_t pos, int32_t* start, int32_t* length)
{
    for (; pos + kPageHeader <= size; ++pos)
    {
        if (std::memcmp(image + pos, "OggS", 4) != 0)
            continue;
        const int32_t segments = image[pos + 26];
        if (pos + kPageHeader + segments > size)
            return false;
        int32_t body = 0;
        for (int32_t i = 0; i < segments; ++i)
            body += image[pos + kPageHeader + i];
        *start = pos;
        *length = kPageHeader + segments + body;
        return true;
    }
    return false;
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
    std::vector<uint32_t> serials;  // of the link the walk is in
    bool opening = true;            // still in the link's first (BOS) pages
    int32_t start = 0, length = 0;
    for (int32_t pos = 0; NextPage(image, size, pos, &start, &length); pos = start + std::max(length, 1))
    {
        const uint32_t serial = ReadU32(image + start + 14);
        const bool bos = (image[start + 5] & 0x02) != 0;
        if (opening && bos)
        {
            serials.push_back(serial);
            continue;
        }
        opening = false;
        if (std::find(serials.begin(), serials.end(), serial) != serials.end())
            continue;
        // A serial the link does not carry: a new link starts on this page.
        if (!LinkOpens(image, size, start))
            return false;
        serials.assign(1, serial);
        opening = bos;
    }
    return true;
}
