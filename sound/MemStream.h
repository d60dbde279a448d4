// SMemStream: a file image in memory read through the Ogg Vorbis decoder's
// four stream callbacks, which behave like fread, fseek, fclose and ftell.
#pragma once

#include <cstddef>
#include <cstdint>

struct SMemStream
{
    const unsigned char* m_pData;  // start of the image; not owned
    int32_t m_nSize;               // bytes in the image
    int32_t m_nPos;                // read position
};

// Copies the largest whole number of items (at most nmemb) that lie within
// the image and returns that number; 0 for a null pointer or stream.
size_t mem_read_func(void* ptr, size_t size, size_t nmemb, void* datasource);
// SEEK_SET, SEEK_CUR or SEEK_END to a target from 0 to the size inclusive:
// 0. Anything else: -1 and the position stays.
int mem_seek_func(void* datasource, int64_t offset, int whence);
// Releases nothing; 0, or -1 for a null stream.
int mem_close_func(void* datasource);
// The read position, or -1 for a null stream.
long mem_tell_func(void* datasource);
