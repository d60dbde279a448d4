// Sound synthesis: shaped noise through resonant filters for air, and
// glottal-pulse voices through formant filters for the cries.
#include "tools/sounds/Sounds.h"

#include "tools/common/GenMath.h"
#include "tools/common/Noise.h"
#include "tools/sounds/WindGusts.h"

#include <cmath>

namespace gen
{
namespace
{
// Two-pole resonant band-pass (state-variable filter).
class CResonator
{
public:
    // The filter keeps its state between calls, so feed it one sample at a time, in order, with a
    // separate object for each band. Low moves first, using the band value of the previous sample;
    // swapping the steps changes the response. A higher q damps less and rings more narrowly.
    double Process(double in, double freq, double q)
    {
        // The upper clamp, 0.45 of the rate or 9922.5 Hz, keeps the sine's argument under a
        // quarter turn, so the coefficient keeps rising with freq and stays below 2.
        double f = 2.0 * std::sin(Pi * Clamp(freq, 20.0, SoundRate * 0.45) / SoundRate);
        m_dLow += f * m_dBand;
        double high = in - m_dLow - m_dBand / q;
        m_dBand += f * high;
        return m_dBand;
    }
    double Low() const { return m_dLow; }

private:
    double m_dLow = 0, m_dBand = 0;
};

// Both pieces equal 1 at t = attack, so the level doesn't jump there. The fall is exponential:
// about 37% is left after decay seconds, and it never quite reaches zero.
double Env(double t, double attack, double decay)
{
    if (t < 0)
        return 0;
    if (t < attack)
        return std::sin(0.5 * Pi * t / attack);
    return std::exp(-(t - attack) / decay);
}

// A voice whose pitch follows a contour, rich in harmonics, through formants.
std::vector<double> Voice(double seconds, uint32_t seed, double (*pitch)(double), const double formants[3],
                          double rough, double breath)
{
    CRandom rnd(seed);
    int n = static_cast<int>(seconds * SoundRate);
    std::vector<double> out(n);
    CResonator f1, f2, f3;
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        double t = static_cast<double>(i) / SoundRate;
        double u = t / seconds;
        double jitter = 1.0 + rough * 0.04 * Noise1(t * 90.0, seed + 1);
        double f0 = pitch(u) * jitter;
        // Phase is accumulated rather than computed from t, so a changing pitch bends the wave
        // without jumps. At 900 Hz each sample adds about 0.041 of a cycle.
        phase += f0 / SoundRate;
        phase -= std::floor(phase);
        // Glottal pulse: a bright, asymmetric wave.
        double pulse = std::pow(std::sin(Pi * phase), 6.0) * 2.0 - 0.5 + 0.3 * (phase - 0.5);
        double noise = rnd.Range(-1, 1);
        double src = pulse * (1.0 - breath) + noise * breath;
        // The two lower formants swing by 15% through one and a half sine turns over the voice,
        // 1300 Hz moving between 1105 and 1495; the third stays fixed.
        double shift = 1.0 + 0.15 * std::sin(2 * Pi * u * 1.5);
        double v = f1.Process(src, formants[0] * shift, 5.0) * 1.0 + f2.Process(src, formants[1] * shift, 7.0) * 0.7
                 + f3.Process(src, formants[2], 9.0) * 0.45;
        // Harsh edge: soft clipping adds the rasp of a screech.
        v = std::tanh(v * (1.0 + 2.5 * rough));
        // Applied after the clipping, so the fades change loudness but not rasp. The fades scale
        // with length: in a 1.1 s voice the rise takes 0.066 s and the fall the last 0.33 s. The 7
        // Hz tremolo runs in real time, between 0.6 and 1.
        double env = SmoothStep(0.0, 0.06, u) * SmoothStep(1.0, 0.7, u) * (0.8 + 0.2 * std::sin(2 * Pi * 7 * t));
        out[i] = v * env;
    }
    return out;
}

// The contours take u from 0 to 1 and return Hz. The 0.7 power brings the peak forward to about u
// = 0.37; this one starts at 900 and ends at 650.
double ScreechPitch0(double u) { return 900.0 + 700.0 * std::sin(Pi * std::pow(u, 0.7)) - 250.0 * u; }
double ScreechPitch1(double u) { return 1500.0 - 800.0 * u + 120.0 * std::sin(2 * Pi * 5 * u); }
double ScreechPitch2(double u) { return 700.0 + 900.0 * SmoothStep(0.0, 0.25, u) - 600.0 * SmoothStep(0.5, 1.0, u); }
double CallPitch0(double u) { return 340.0 + 120.0 * std::sin(Pi * u) - 60.0 * u; }
double CallPitch1(double u) { return 260.0 + 180.0 * SmoothStep(0.0, 0.3, u) - 140.0 * SmoothStep(0.4, 1.0, u); }

// A one-pole high-pass working in place: a constant input of 1 comes out as 1, 0.995, 0.990 and so
// on towards zero.
void RemoveDc(std::vector<double>& s)
{
    double prevIn = 0, prevOut = 0;
    for (double& v : s)
    {
        double o = v - prevIn + 0.995 * prevOut;
        // Must save the input before v is overwritten, since the next difference needs the
        // unfiltered value.
        prevIn = v;
        prevOut = o;
        v = o;
    }
}
}

std::vector<uint8_t> EncodeWav8(const std::vector<double>& samples, int rate)
{
    // The tiny floor keeps the gain finite for silent or empty input; silence then encodes as 128
    // throughout.
    double peak = 1e-9;
    for (double v : samples)
        peak = std::max(peak, std::fabs(v));
    double gain = 0.9 / peak;
    uint32_t dataSize = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size());
    // Shifting out the low byte first gives the little-endian order WAV needs, whatever the host's
    // byte order.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes plus the data.
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);                       // PCM
    put16(1);                       // mono
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate));  // byte rate: one byte per sample
    put16(1);                       // block alignment
    put16(8);                       // bits per sample
    tag("data");
    put32(dataSize);
    for (double v : samples)
    {
        // Unsigned 8-bit samples rest at 128. A positive peak, scaled to 0.9, becomes 128 + 114.3,
        // rounded to 242.
        long q = std::lround(128.0 + 127.0 * Clamp(v * gain, -1.0, 1.0));
        out.push_back(static_cast<uint8_t>(Clamp(static_cast<double>(q), 0.0, 255.0)));
    }
    return out;
}

std::vector<double> SynthWingBeat(uint32_t seed)
{
    // One down-stroke: a swell of air through a falling band, with a soft thump.
    CRandom rnd(seed);
    const double seconds = 0.62;
    int n = static_cast<int>(seconds * SoundRate);
    std::vector<double> out(n);
    CResonator air, body;
    for (int i = 0; i < n; ++i)
    {
        double t = static_cast<double>(i) / SoundRate;
        // The first 20 ms are silent while the filters already run. The level peaks at 0.13 s and
        // is below 2% by the end.
        double env = Env(t - 0.02, 0.11, 0.12);
        double noise = rnd.Range(-1, 1);
        double whoosh = air.Process(noise, 900.0 - 600.0 * Saturate(t / 0.35), 1.4);
        double thump = body.Process(noise, 85.0, 3.0) * 2.5;
        double flutter = 0.75 + 0.25 * std::sin(2 * Pi * 38.0 * t);
        out[i] = (whoosh * flutter + thump) * env;
    }
    RemoveDc(out);
    return out;
}

std::vector<double> SynthScreech(int variant, uint32_t seed)
{
    static double (*const s_Pitch[3])(double) = {ScreechPitch0, ScreechPitch1, ScreechPitch2};
    static const double s_Formants[3][3] = {{1300, 2600, 4100}, {1700, 3100, 4600}, {1100, 2300, 3800}};
    static const double s_Length[3] = {1.1, 0.8, 1.35};
    // The variant indexes all three tables and also offsets the seed, so each screech gets its own
    // noise.
    std::vector<double> v = Voice(s_Length[variant], seed + variant, s_Pitch[variant], s_Formants[variant], 0.9, 0.18);
    RemoveDc(v);
    return v;
}

std::vector<double> SynthCall(int variant, uint32_t seed)
{
    static double (*const s_Pitch[2])(double) = {CallPitch0, CallPitch1};
    static const double s_Formants[2][3] = {{650, 1150, 2600}, {550, 950, 2400}};
    static const double s_Length[2] = {0.7, 0.95};
    // The offset of 10 keeps the calls' seeds apart from those of the screeches for the same seed.
    std::vector<double> v = Voice(s_Length[variant], seed + 10 + variant, s_Pitch[variant], s_Formants[variant], 0.5, 0.1);
    RemoveDc(v);
    return v;
}

std::vector<double> SynthWind(uint32_t seed)
{
    // Noise through two resonant bands whose pitch and loudness follow the
    // gusts. The gusts wrap with the loop; the filters' running state is
    // carried over by rendering a second past the loop point and fading
    // that tail into the head (equal power: the two are unrelated noise).
    CRandom rnd(seed);
    const CWindGusts gusts = CWindGusts::Pick(seed, WindSeconds, 24);
    const double fadeSeconds = 1.0;
    const int n = static_cast<int>(WindSeconds * SoundRate);
    const int fade = static_cast<int>(fadeSeconds * SoundRate);
    std::vector<double> raw(n + fade);
    CResonator lowBand, highBand;
    for (int i = 0; i < n + fade; ++i)
    {
        double t = static_cast<double>(i) / SoundRate;
        double gust = gusts.At(t);
        double noise = rnd.Range(-1, 1);
        double low = lowBand.Process(noise, 240.0 + 260.0 * gust, 2.2);
        double high = highBand.Process(noise, 1100.0 + 900.0 * gust, 4.0) * 0.25;
        // The high band is scaled by the gust twice, so hiss grows with its square: at 0.5 the low
        // band gets 0.5 and the high band 0.25.
        raw[i] = (low + high * gust) * gust;
    }
    // Runs over head and tail together, before the fade, so its state also carries across the loop
    // point.
    RemoveDc(raw);
    std::vector<double> out(raw.begin(), raw.begin() + n);
    for (int i = 0; i < fade; ++i)
    {
        double a = static_cast<double>(i) / fade;
        // At i = 0 this is exactly raw[n], the sample that follows the loop's last one, raw[n -
        // 1], so playback wraps without a step.
        out[i] = raw[i] * std::sin(0.5 * Pi * a) + raw[n + i] * std::cos(0.5 * Pi * a);
    }
    return out;
}
}
