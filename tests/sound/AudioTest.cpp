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
    return ReadWaveFile(WaveOutPath(), out);
}

std::string OggFixture(const char* name)
{
    return ReadFileBytes(std::string(KESTRUNE_OGG_FIXTURES) + "/" + name);
}
