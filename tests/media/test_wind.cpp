// The shipped wind, as a file and as the listener hears it through the
// sound layer: a loop of at least 30 s whose gusts come and go without
// repeating within 40 s wherever listening starts, and whose end runs into
// its start without a click or a jump in loudness.
#include "media/MediaFiles.h"

#include "sound/SoundLayer.h"
#include "support/Loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace mediatest;

namespace
{
const char* const kWind = "sound/wind8bit.wav";
const double kListen = 40.0;     // seconds heard
const double kMostRepeat = 0.35;  // the envelope's largest autocorrelation at lags of 2 to 18 s

struct SWind
{
    int rate = 0;
    std::vector<double> samples;  // the unsigned 8-bit samples as -1 .. 1
    double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

const SWind& ShippedWind()
{
    static const SWind s_Wind = [] {
        SWind w;
        const std::string f = OpenShippedPack() ? Entry(kWind) : std::string();
        if (f.size() <= 44)
            return w;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(f.data());
        w.rate = b[24] | (b[25] << 8) | (b[26] << 16);
        for (size_t i = 44; i < f.size(); ++i)
            w.samples.push_back((b[i] - 128) / 128.0);
        return w;
    }();
    return s_Wind;
}

// `seconds` of a loop played round, from `start` seconds into it.
std::vector<double> PlayedRound(const SWind& w, double start, double seconds)
{
    const size_t n = w.samples.size(), first = static_cast<size_t>(start * w.rate);
    std::vector<double> out(static_cast<size_t>(seconds * w.rate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = w.samples[(first + i) % n];
    return out;
}

double Percentile(std::vector<double> v, double share)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(share * (v.size() - 1))];
}
}

TEST(Wind, GustsComeAndGoWithoutRepeatingWithinFortySeconds)
{
    const SWind& w = ShippedWind();
    ASSERT_GT(w.rate, 0) << kWind;
    EXPECT_GE(w.Seconds(), 30.0);
    // Gusts and lulls: a wind of even loudness would not repeat either.
    EXPECT_GE(loudness::Swing(w.samples, w.rate, 0.5), 2.0);
    for (double start = 0; start < w.Seconds(); start += 4)
    {
        double lag = 0;
        const std::vector<double> env = loudness::Envelope(PlayedRound(w, start, kListen), w.rate);
        const double r = loudness::LargestAutocorrelation(env, 2, 18, &lag);
        EXPECT_LE(r, kMostRepeat) << "listening from " << start << " s: " << r << " at a lag of " << lag << " s";
    }
}

TEST(Wind, LoopEndRunsIntoItsStartWithoutAClick)
{
    const SWind& w = ShippedWind();
    ASSERT_GT(w.rate, 0) << kWind;
    const std::vector<double>& s = w.samples;
    // The step from the last sample to the first is an ordinary one.
    std::vector<double> steps;
    for (size_t i = 1; i < s.size(); ++i)
        steps.push_back(std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), Percentile(steps, 0.99));
    // So is the change of loudness between the 50 ms before and after the seam.
    const std::vector<double> env = loudness::Envelope(s, w.rate);
    std::vector<double> changes;
    for (size_t i = 1; i < env.size(); ++i)
        changes.push_back(std::fabs(std::log(env[i] / env[i - 1])));
    const size_t n = static_cast<size_t>(std::lround(loudness::Window * w.rate));
    const std::vector<double> before(s.end() - n, s.end()), after(s.begin(), s.begin() + n);
    const double a = loudness::Envelope(before, w.rate)[0], b = loudness::Envelope(after, w.rate)[0];
    EXPECT_LE(std::fabs(std::log(b / a)), Percentile(changes, 0.95)) << a << " before the seam, " << b << " after";
}

// What reaches the listener: the wind looped by the sound layer and mixed
// on OpenAL Soft's loopback device.
TEST(Wind, HeardThroughTheSoundLayerItDoesNotRepeat)
{
    ASSERT_TRUE(OpenShippedPack());
    const int rate = 44100;
    sndUseLoopback(rate);
    ASSERT_TRUE(sndInit());
    sndSetMasterVolume(1.0f);
    const int wind = sndCreate(kWind, 0);
    ASSERT_GE(wind, 0);
    ASSERT_TRUE(sndPlay(wind, true));
    std::vector<double> heard;
    std::vector<int16_t> chunk(2 * rate / 10);
    for (int i = 0; i < static_cast<int>(kListen * 10); ++i)
    {
        ASSERT_TRUE(sndRenderSamples(chunk.data(), rate / 10));
        for (size_t k = 0; k < chunk.size(); k += 2)
            heard.push_back((chunk[k] + chunk[k + 1]) / 65536.0);
    }
    sndDone();
    sndUseLoopback(0);
    EXPECT_GE(loudness::Swing(heard, rate, 0.5), 2.0);
    double lag = 0;
    const double r = loudness::LargestAutocorrelation(loudness::Envelope(heard, rate), 2, 18, &lag);
    EXPECT_LE(r, kMostRepeat) << r << " at a lag of " << lag << " s";
}
