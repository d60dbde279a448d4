// The per-process wave-file device and the small file helpers of the tests.
#include "AudioTest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <unistd.h>

namespace
{
// Set up before main, so that OpenAL Soft reads this configuration when the
// first device opens; removed again at exit.
class CWaveDeviceConfig
{
public:
    CWaveDeviceConfig()
    {
        char pattern[] = "/tmp/kestrune-sound-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        m_Dir = pattern;
        m_Conf = m_Dir + "/alsoft.conf";
        m_Wave = m_Dir + "/out.wav";
        m_bNoAudio = std::getenv("KESTRUNE_TEST_NO_AUDIO") != nullptr;
        std::ofstream conf(m_Conf);
        if (m_bNoAudio)
        {
            // A driver list naming no real backend leaves no device to open.
            conf << "[general]\ndrivers=kestrune-none\n";
        }
        else
        {
            conf << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
                    "output-limiter=false\ndither=false\nhrtf=false\n"
                 << "[wave]\nfile=" << m_Wave << "\n";
        }
        conf.close();
        setenv("ALSOFT_CONF", m_Conf.c_str(), 1);
        unsetenv("ALSOFT_DRIVERS");
    }
    ~CWaveDeviceConfig()
    {
        if (m_Dir.empty())
            return;
        std::remove(m_Wave.c_str());
        std::remove(m_Conf.c_str());
        rmdir(m_Dir.c_str());
    }

    std::string m_Dir, m_Conf, m_Wave;
    bool m_bNoAudio = false;
};

CWaveDeviceConfig g_WaveConfig;

uint32_t U32(const std::string& s, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

std::string WaveOutPath()
{
    return g_WaveConfig.m_Wave;
}

bool NoAudioDevice()
{
    return g_WaveConfig.m_bNoAudio;
}

bool ReadWaveOut(SWaveOut* out)
{
    std::string s = ReadFileBytes(WaveOutPath());
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0)
        return false;
    // Walk the chunks: the backend may write an extensible format chunk.
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= s.size())
    {
        std::string id = s.substr(at, 4);
        size_t len = U32(s, at + 4);
        size_t body = at + 8;
        if (id == "fmt " && body + 16 <= s.size())
        {
            out->m_nChannels = static_cast<unsigned char>(s[body + 2]) | (static_cast<unsigned char>(s[body + 3]) << 8);
            out->m_nRate = static_cast<int>(U32(s, body + 4));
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

int PeakOf(const SWaveOut& wave)
{
    int peak = 0;
    for (int16_t v : wave.m_Samples)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

std::string OggFixture(const char* name)
{
    return ReadFileBytes(std::string(KESTRUNE_OGG_FIXTURES) + "/" + name);
}
