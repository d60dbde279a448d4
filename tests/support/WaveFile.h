// Reading 16-bit PCM WAV files back in tests: what OpenAL Soft's wave-file
// backend wrote, or a render's sound track.
#pragma once

#include "support/FileBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct SWaveOut
{
    int m_nChannels = 0;
    int m_nRate = 0;
    std::vector<int16_t> m_Samples;  // interleaved
};

namespace wavefile
{
inline uint32_t U32(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace wavefile

// Reads the 16-bit PCM of a WAV file, walking its chunks; false if there is none.
inline bool ReadWaveFile(const std::string& path, SWaveOut* out)
{
    std::string s = ReadFileBytes(path);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
        return false;
    // Walk the chunks: the backend may write an extensible format chunk.
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= s.size())
    {
        std::string id = s.substr(at, 4);
        size_t len = wavefile::U32(s, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= s.size())
        {
            out->m_nChannels = static_cast<unsigned char>(s[body + 2]) | (static_cast<unsigned char>(s[body + 3]) << 8);
            out->m_nRate = static_cast<int>(wavefile::U32(s, body + 4));
            bits = static_cast<unsigned char>(s[body + 14]) | (static_cast<unsigned char>(s[body + 15]) << 8);
        }
        else if (id == "data")
        {
            if (bits != 16)
                return false;
            // The size field may not be final while the device is open.
            size_t end = len && body + len <= s.size() ? body + len : s.size();
            out->m_Samples.resize((end - body) / 2);
            std::memcpy(out->m_Samples.data(), s.data() + body, out->m_Samples.size() * 2);
            return true;
        }
        at = body + len + (len & 1);
    }
    return false;
}

// The largest absolute sample.
inline int PeakOf(const SWaveOut& wave)
{
    int peak = 0;
    for (int16_t v : wave.m_Samples)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}
