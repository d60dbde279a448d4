// A canonical 44-byte-header PCM WAV image, for sound tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace wavimage
{
inline void PutU32(std::string* s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline void PutU16(std::string* s, uint16_t v)
{
    s->push_back(static_cast<char>(v & 0xff));
    s->push_back(static_cast<char>(v >> 8));
}
}  // namespace wavimage

// 8-bit samples are unsigned. Channel c holds a square wave of the given
// amplitude (a fraction of full scale) and a period of 16 << c frames.
inline std::string MakeWav(int channels, int bits, int rate, int frames, float amplitude = 0.25f)
{
    int bytesPerSample = bits / 8;
    uint32_t dataSize = static_cast<uint32_t>(frames * channels * bytesPerSample);
    std::string s = "RIFF";
    wavimage::PutU32(&s, 36 + dataSize);
    s += "WAVEfmt ";
    wavimage::PutU32(&s, 16);
    wavimage::PutU16(&s, 1);
    wavimage::PutU16(&s, static_cast<uint16_t>(channels));
    wavimage::PutU32(&s, static_cast<uint32_t>(rate));
    wavimage::PutU32(&s, static_cast<uint32_t>(rate * channels * bytesPerSample));
    wavimage::PutU16(&s, static_cast<uint16_t>(channels * bytesPerSample));
    wavimage::PutU16(&s, static_cast<uint16_t>(bits));
    s += "data";
    wavimage::PutU32(&s, dataSize);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            bool high = (i / (8 << c)) % 2 == 0;
            float v = high ? amplitude : -amplitude;
            if (bytesPerSample == 1)
                s.push_back(static_cast<char>(static_cast<uint8_t>(128 + static_cast<int>(v * 127))));
            else
                wavimage::PutU16(&s, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
        }
    return s;
}
