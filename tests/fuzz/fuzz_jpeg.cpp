// The JPEG decoder over any bytes: libjpeg-turbo under our limits (memory,
// scans, and the work of scans times blocks).
#include "FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SImage image;
    const bool ok = DecodeJpeg(data, size, image);
    CheckImage(ok, image);
    return 0;
}
