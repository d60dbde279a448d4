// The render's sound track, written with libsndfile.
#include "platform/offscreen/RenderSound.h"

#include "sound/SoundLayer.h"

#include <cmath>
#include <sndfile.h>

// Collects a render's sound in memory and saves it as a WAV. The constructor selects loopback at
// the given rate, AdvanceTo appends the samples due up to a time, and Write saves the total.
CRenderSound::CRenderSound(int rate) : m_nRate(rate), m_nFrames(0)
{
    sndUseLoopback(rate);
}

CRenderSound::~CRenderSound()
{
    sndUseLoopback(0);
}

void CRenderSound::AdvanceTo(double seconds)
{
    // Rounding the total keeps errors from adding up: at 64 steps a second and 44100 Hz, rounding
    // each 689.0625 alone would give 44096 after one second.
    const int64_t target = static_cast<int64_t>(std::llround(seconds * m_nRate));
    if (target <= m_nFrames)
        return;
    const size_t at = m_Samples.size();
    m_Samples.resize(at + 2 * static_cast<size_t>(target - m_nFrames));
    sndRenderSamples(&m_Samples[at], static_cast<int>(target - m_nFrames));
    m_nFrames = target;
}

bool CRenderSound::Write(const std::string& path) const
{
    SF_INFO info = {};
    info.samplerate = m_nRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Counted in stereo frames, not single samples, to match m_nFrames.
    const sf_count_t written = sf_writef_short(file, m_Samples.data(), m_nFrames);
    return sf_close(file) == 0 && written == m_nFrames;
}

std::string RenderSoundPath(const std::string& out, bool toFolder)
{
    if (toFolder)
        return out + "/sound.wav";
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    // A dot in a folder name is no extension: "a.b/shot" becomes "a.b/shot.wav".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return out.substr(0, dot) + ".wav";
    return out + ".wav";
}
