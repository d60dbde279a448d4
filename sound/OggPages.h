// The pages of an Ogg image held in memory, found as Tremor's reader finds
// them (sound/OggPages.cpp).
#pragma once

#include <cstdint>
#include <vector>

struct SOggPage
{
    int32_t m_nStart;   // offset of its capture pattern
    int32_t m_nLength;  // header, segment table and body
    uint32_t m_nSerial;
    bool m_bBos;        // beginning of a stream
};

// The pages a forward read of the image meets, as libogg's sync finds them
// (Tremor's reader): in one pass and without copying the image. `hidden` is
// set when some other capture pattern also starts a whole page with a valid
// checksum.
std::vector<SOggPage> OggReadPages(const unsigned char* image, int32_t size, bool* hidden);
