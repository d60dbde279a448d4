// What a render with sound would have played: the mix of OpenAL Soft's
// loopback device, taken frame by frame in step with the virtual clock and
// written as a 16-bit stereo WAV beside the frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CRenderSound
{
public:
    // Asks the sound layer for the loopback device; call before the view
    // starts (and so opens sound).
    explicit CRenderSound(int rate = 44100);
    ~CRenderSound();
    CRenderSound(const CRenderSound&) = delete;
    CRenderSound& operator=(const CRenderSound&) = delete;

    // Mixes the sound of the virtual clock's advance to `seconds` since the
    // render started; silence while the sound layer is closed.
    void AdvanceTo(double seconds);
    // Writes everything mixed so far; false when the file cannot be written.
    bool Write(const std::string& path) const;

private:
    int m_nRate;
    int64_t m_nFrames;               // stereo frames mixed so far
    std::vector<int16_t> m_Samples;  // interleaved left, right
};

// Where the sound of a render goes: "sound.wav" in a folder of frames, else
// the image's name with ".wav" in place of its extension.
std::string RenderSoundPath(const std::string& out, bool toFolder);
