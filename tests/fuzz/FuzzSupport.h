// Helpers shared by the fuzz targets: a check that stops the run with a
// message (the build defines NDEBUG, so assert is off), a blob holding a
// copy of the input in a buffer of exactly its size, and the size of the
// largest single allocation made while a call runs.
#pragma once

#include "resources/Data.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#define FUZZ_CHECK(cond)                                                                  \
    do                                                                                    \
    {                                                                                     \
        if (!(cond))                                                                      \
        {                                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

// The input as a pack blob: malloc'd, exactly size bytes (one for an empty
// input, which the blob still reports as size 0).
inline std::unique_ptr<IData> FuzzBlob(const uint8_t* data, size_t size)
{
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    return std::unique_ptr<IData>(new _data(bytes, static_cast<int32_t>(size)));
}

// Starts recording the largest allocation (malloc and new alike) from now on.
void FuzzResetLargestAllocation();
size_t FuzzLargestAllocation();
