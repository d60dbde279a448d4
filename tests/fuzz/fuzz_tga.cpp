// The TGA decoder over any bytes. Raw texels must be in the file and a
// run-length packet of 1 + n bytes gives at most 128 texels, so no
// allocation may pass 128 times the input, plus the row used to turn the
// image over.
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SImage image;
    FuzzResetLargestAllocation();
    const bool ok = DecodeTga(data, size, image);
    FUZZ_CHECK(FuzzLargestAllocation() <= 128 * size + 4 * kMaxImageSide);
    CheckImage(ok, image);
    return 0;
}
