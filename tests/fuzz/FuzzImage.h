// The checks every image target makes on a decoder's result: a decoded
// image has sides within the cap, one to four channels and exactly its
// texels; a refused one is empty.
#pragma once

#include "FuzzSupport.h"
#include "resources/ImageDecode.h"

inline void CheckImage(bool ok, const SImage& image)
{
    if (!ok)
    {
        FUZZ_CHECK(image.m_Pixels.empty() && image.m_nWidth == 0 && image.m_nHeight == 0);
        return;
    }
    FUZZ_CHECK(image.m_nWidth >= 1 && image.m_nWidth <= kMaxImageSide);
    FUZZ_CHECK(image.m_nHeight >= 1 && image.m_nHeight <= kMaxImageSide);
    FUZZ_CHECK(image.m_nChannels >= 1 && image.m_nChannels <= 4);
    FUZZ_CHECK(image.m_Pixels.size() ==
               static_cast<size_t>(image.m_nWidth) * image.m_nHeight * image.m_nChannels);
}
