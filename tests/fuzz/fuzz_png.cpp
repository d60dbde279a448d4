// The PNG decoder over any bytes. Memory follows the data: deflate expands
// at most 1032 : 1 and the output at most 32 times the file's row bits
// (1-bit palette to RGBA), so no allocation may pass that, plus libpng's
// own row buffers.
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SImage image;
    FuzzResetLargestAllocation();
    const bool ok = DecodePng(data, size, image);
    FUZZ_CHECK(FuzzLargestAllocation() <= 32 * 1032 * size + (1u << 20));
    CheckImage(ok, image);
    return 0;
}
