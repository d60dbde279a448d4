// Progressive grey JPEG files of many scans written by hand, as a hostile
// file would be: tiny scans that each make the decoder walk every block of a
// large image. Huffman scans code whole bands as end-of-band runs; arithmetic
// scans carry no data at all (the decoder reads zeros up to the next
// marker). Used by the decoder's tests and its benchmark.
#pragma once

#include "support/ImageFiles.h"

#include <algorithm>

namespace testimg
{
// Writes bits most significant first, with the 0 byte that JPEG puts after
// every 0xFF of entropy-coded data; Flush pads the last byte with ones.
struct SJpegBits
{
    TBytes& m_Out;
    unsigned m_nAcc = 0;
    int m_nCount = 0;

    void Put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
        {
            m_nAcc = (m_nAcc << 1) | ((value >> i) & 1);
            if (++m_nCount == 8)
            {
                m_Out.push_back(static_cast<unsigned char>(m_nAcc));
                if (m_nAcc == 0xFF)
                    m_Out.push_back(0);
                m_nAcc = 0;
                m_nCount = 0;
            }
        }
    }
    void Flush()
    {
        while (m_nCount)
            Put(1, 1);
    }
};

enum EScanScript
{
    kScanOneCoefficient,  // AC scans of one coefficient each, 1 to 63 and again
    kScanRefineBand,      // one AC scan of band 1-63 (Al 1), then refinements of it (Ah 1, Al 0)
    kScanFirstBand,       // AC scans of band 1-63, each a first scan (Ah 0, Al 0)
};

// Huffman: every block an end-of-band run, so all coefficients stay 0.
inline void PutEndOfBandRuns(TBytes& f, long blocks)
{
    SJpegBits ac{f};
    for (long left = blocks; left > 0;)
    {
        const long run = std::min(left, 32767L);
        int r = 0;
        while ((2L << r) <= run)
            ++r;
        ac.Put(static_cast<unsigned>(r), 4);
        ac.Put(static_cast<unsigned>(run - (1L << r)), r);
        left -= run;
    }
    ac.Flush();
}

// A progressive grey JPEG of side x side texels: one DC scan, then acScans
// AC scans as the script says. Huffman files decode to mid-grey. An
// arithmetic file's AC scans may each start with a few bytes of noise, which
// keep the decoder from finding the end of the band early.
inline TBytes ManyScanJpeg(int side, int acScans, EScanScript script = kScanOneCoefficient,
                           bool arithmetic = false, int noiseBytes = 0)
{
    TBytes f = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
    f.insert(f.end(), 64, 1);
    const unsigned char s0 = static_cast<unsigned char>(side >> 8), s1 = static_cast<unsigned char>(side);
    f.insert(f.end(), {0xFF, static_cast<unsigned char>(arithmetic ? 0xCA : 0xC2), 0, 11, 8, s0, s1, s0, s1, 1, 1,
                       0x11, 0});
    if (!arithmetic)
    {
        // DC table: one code, "0", for a difference of 0.
        f.insert(f.end(), {0xFF, 0xC4, 0, 20, 0x00, 1});
        f.insert(f.end(), 15, 0);
        f.push_back(0);
        // AC table: runs of 2^r to 2^(r+1) - 1 empty blocks, r = 0..14, as
        // the four-bit code r.
        f.insert(f.end(), {0xFF, 0xC4, 0, 34, 0x10, 0, 0, 0, 15});
        f.insert(f.end(), 12, 0);
        for (int r = 0; r < 15; ++r)
            f.push_back(static_cast<unsigned char>(r << 4));
    }

    const long blocks = static_cast<long>(side / 8) * (side / 8);
    f.insert(f.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
    if (!arithmetic)
    {
        SJpegBits dc{f};
        for (long i = 0; i < blocks; ++i)
            dc.Put(0, 1);
        dc.Flush();
    }
    for (int k = 1; k <= acScans; ++k)
    {
        unsigned char ss = static_cast<unsigned char>(1 + (k - 1) % 63), se = ss, approximation = 0;
        if (script != kScanOneCoefficient)
            ss = 1, se = 63;
        if (script == kScanRefineBand)
            approximation = k == 1 ? 0x01 : 0x10;
        f.insert(f.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, ss, se, approximation});
        if (!arithmetic)
            PutEndOfBandRuns(f, blocks);
        for (int i = 0; i < noiseBytes; ++i)
            f.push_back(static_cast<unsigned char>((k * 131 + i * 71 + 17) % 255));
    }
    f.insert(f.end(), {0xFF, 0xD9});
    return f;
}
}  // namespace testimg
