// The decoder's stream callbacks over an image in memory.
#include "sound/MemStream.h"

#include <cstdio>
#include <cstring>

// These callbacks share one SMemStream: reads and seeks move its position, tell reports it, and
// the image is neither written nor freed, so both must outlive the decoder opened on them.
size_t mem_read_func(void* ptr, size_t size, size_t nmemb, void* datasource)
{
    SMemStream* stream = static_cast<SMemStream*>(datasource);
    if (!ptr || !stream || size == 0 || nmemb == 0)
        return 0;
    // A seek may leave the position exactly at the end; a read there returns 0, as fread does at
    // end of file.
    if (stream->m_nPos < 0 || stream->m_nPos >= stream->m_nSize)
        return 0;
    size_t left = static_cast<size_t>(stream->m_nSize - stream->m_nPos);
    // Rounded down: with 10 bytes left and items of 4, two are copied and 2 bytes stay unread.
    size_t items = left / size;
    if (items > nmemb)
        items = nmemb;
    size_t bytes = items * size;  // at most `left`, so no overflow
    std::memcpy(ptr, stream->m_pData + stream->m_nPos, bytes);
    stream->m_nPos += static_cast<int32_t>(bytes);
    return items;
}

int mem_seek_func(void* datasource, int64_t offset, int whence)
{
    SMemStream* stream = static_cast<SMemStream*>(datasource);
    if (!stream)
        return -1;
    int64_t base;
    switch (whence)
    {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = stream->m_nPos; break;
    case SEEK_END: base = stream->m_nSize; break;
    default: return -1;
    }
    // Compare before adding, so that no offset can overflow the sum.
    if (offset < -base || offset > static_cast<int64_t>(stream->m_nSize) - base)
        return -1;
    // The sum lies between 0 and the size here, so narrowing it loses nothing.
    stream->m_nPos = static_cast<int32_t>(base + offset);
    return 0;
}

int mem_close_func(void* datasource)
{
    return datasource ? 0 : -1;
}

long mem_tell_func(void* datasource)
{
    const SMemStream* stream = static_cast<const SMemStream*>(datasource);
    return stream ? static_cast<long>(stream->m_nPos) : -1;
}
