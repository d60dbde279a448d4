// The shipped pack: every name the scene asks for, readable by Info-ZIP,
// images that decode with their roles, canonical WAV files.
#include "media/LightSpread.h"
#include "media/MediaFiles.h"

#include "resources/PackPassword.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using namespace mediatest;

namespace
{
// A decoded image: c interleaved channels of one byte each, row after row without padding. px
// stays empty when decoding fails.
struct SImg
{
    int w = 0, h = 0, c = 0;
    std::vector<unsigned char> px;
    // Averages one channel over the image and scales it to 0..1. With c = 3, channel 1 reads bytes
    // 1, 4, 7 and so on. The image must have decoded, because an empty one has c = 0 and the
    // division by c would fail.
    double Mean(int channel) const
    {
        double s = 0;
        for (size_t i = channel; i < px.size(); i += c)
            s += px[i];
        return s / (px.size() / c) / 255.0;
    }
};

// The last argument, 0, asks stb_image to keep the file's own channel count, so c tells what the
// entry really stores. The pixels are copied so that stb's buffer can be freed here.
SImg Decode(const char* name)
{
    SImg img;
    std::string bytes = Entry(name);
    unsigned char* p = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<int>(bytes.size()), &img.w, &img.h, &img.c, 0);
    if (p)
    {
        img.px.assign(p, p + static_cast<size_t>(img.w) * img.h * img.c);
        stbi_image_free(p);
    }
    return img;
}

// A power of two has a single bit set, so clearing the lowest set bit leaves nothing: 8 & 7 is 0,
// while 6 & 5 is 4. Zero would pass that test too, hence v > 0.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Reads four bytes, lowest first: 10 00 00 00 in hex is 16. Each byte goes through unsigned char,
// because a signed char of 0x80 or more would spread its sign over the upper bits. The caller
// makes sure that o + 3 lies inside the string.
uint32_t Le32(const std::string& s, size_t o)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[o])) | static_cast<uint32_t>(static_cast<unsigned char>(s[o + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[o + 2])) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(s[o + 3])) << 24;
}
// Returns 32 bits so that results compare with unsigned literals without a change of sign.
uint32_t Le16(const std::string& s, size_t o)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[o])) | static_cast<uint32_t>(static_cast<unsigned char>(s[o + 1])) << 8;
}

const char* const SceneNames[] = {
    "textures/err.png", "textures/fog.tga", "textures/sky.png", "textures/f0.jpg", "textures/f1.jpg",
    "textures/f2.jpg", "textures/f3.jpg", "textures/f4.jpg", "textures/details.jpg", "models/canyon.smd",
    "models/camera.ani", "sound/fly8bit.wav", "sound/cry8bit1.wav", "sound/cry8bit2.wav", "sound/cry8bit3.wav",
    "sound/wind8bit.wav", "sound/ptero8bit.wav", "sound/ptero8bit2.wav"};
}

TEST(ShippedPack, HoldsEveryNameTheSceneAndTheTerrainAskFor)
{
    ASSERT_TRUE(OpenShippedPack()) << ShippedPack();
    for (const char* name : SceneNames)
        EXPECT_FALSE(Entry(name).empty()) << name;
    STerrainFile t;
    ASSERT_TRUE(ParseTerrain(Entry("models/canyon.smd"), &t));
    EXPECT_GE(t.shaders.size(), 3u);
    for (const std::string& s : t.shaders)
    {
        // Shader names that start with # are not looked up as entries of the pack.
        if (s[0] != '#')
        {
            EXPECT_FALSE(Entry(s.c_str()).empty()) << s;
        }
    }
    ASSERT_FALSE(t.shadows.empty());
    for (const std::string& s : t.shadows)
        EXPECT_FALSE(Entry(s.c_str()).empty()) << s;
}

TEST(ShippedPack, InfoZipOpensEveryEntryOnlyWithThePassword)
{
    const std::string pack = ShippedPack();
    // The password goes to the child only; messages never show the command.
    std::string good = std::string("unzip -tqq -P ") + PackPassword() + " '" + pack + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(good.c_str()), 0) << "unzip rejected the pack";
    // The same command passed above with the right password, so a failure here comes from the
    // password and not from a damaged pack.
    std::string bad = "unzip -tqq -P wrongpassword0000 '" + pack + "' >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0) << "entries open without the pack password";
}

TEST(ShippedPack, ImagesDecodeAndFitTheirRoles)
{
    ASSERT_TRUE(OpenShippedPack());
    const char* textures[] = {"textures/sky.png", "textures/fog.tga", "textures/details.jpg", "textures/err.png",
                              "textures/f0.jpg", "textures/f1.jpg", "textures/f2.jpg", "textures/f3.jpg", "textures/f4.jpg"};
    for (const char* name : textures)
    {
        SImg img = Decode(name);
        // Stops the test here, since the checks further down index the pixels of these images
        // directly.
        ASSERT_GT(img.w, 0) << name << " does not decode";
        EXPECT_TRUE(PowerOfTwo(img.w) && PowerOfTwo(img.h)) << name;
    }
    // Clouds lie over the sky by their alpha: some clear sky, some cloud.
    SImg fog = Decode("textures/fog.tga");
    ASSERT_EQ(fog.c, 4);
    // Alpha is every fourth byte, starting at 3. Values from 40 to 180 count as neither clear nor
    // cloud. In a 256 x 256 image, more than 6553 texels must be clear and more than 3276 cloud.
    int clear = 0, cloud = 0;
    for (size_t i = 3; i < fog.px.size(); i += 4)
    {
        if (fog.px[i] < 40)
            ++clear;
        else if (fog.px[i] > 180)
            ++cloud;
    }
    EXPECT_GT(clear, fog.w * fog.h / 10);
    EXPECT_GT(cloud, fog.w * fog.h / 20);
    // Detail grain must not darken the terrain it modulates.
    EXPECT_GT(Decode("textures/details.jpg").Mean(0), 0.8);
    // Flare sprites are additive: black at the corners, light at the centre.
    for (int i = 0; i < 5; ++i)
    {
        std::string name = "textures/f" + std::to_string(i) + ".jpg";
        SImg f = Decode(name.c_str());
        EXPECT_LT(f.px[0], 10) << name;
        // The index of the last pixel's first channel, the corner opposite px[0].
        EXPECT_LT(f.px[(static_cast<size_t>(f.h) * f.w - 1) * f.c], 10) << name;
        EXPECT_GT(f.Mean(0), 0.02) << name;
    }
    // The sky tiles: its left and right columns match about as well as neighbours do.
    SImg sky = Decode("textures/sky.png");
    // Both sums run over all rows in the first channel: edge across the seam, inner between
    // columns 10 and 11. The limit adds one level per row, so a very smooth sky does not fail on
    // rounding: with 256 rows and inner = 200 it is 856.
    double edge = 0, inner = 0;
    for (int y = 0; y < sky.h; ++y)
    {
        edge += std::abs(sky.px[(static_cast<size_t>(y) * sky.w) * sky.c] - sky.px[(static_cast<size_t>(y) * sky.w + sky.w - 1) * sky.c]);
        inner += std::abs(sky.px[(static_cast<size_t>(y) * sky.w + 10) * sky.c] - sky.px[(static_cast<size_t>(y) * sky.w + 11) * sky.c]);
    }
    EXPECT_LT(edge, 3 * inner + sky.h);
}

// The light as the faces read it at their corners (a page's texels may run
// darker or brighter just beyond a small face, where it never reads them).
TEST(ShippedPack, LightPagesAreFullSizeAndShadowIsNotBlack)
{
    ASSERT_TRUE(OpenShippedPack());
    STerrainFile t;
    ASSERT_TRUE(ParseTerrain(Entry("models/canyon.smd"), &t));
    std::vector<SImage> pages;
    for (const std::string& name : t.shadows)
    {
        const std::string bytes = Entry(name.c_str());
        SImage p;
        ASSERT_TRUE(DecodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p)) << name;
        ASSERT_EQ(p.m_nWidth, 1024) << name;
        ASSERT_EQ(p.m_nHeight, 1024) << name;
        pages.push_back(std::move(p));
    }
    // Start at the opposite ends of the range, so the first sample replaces both.
    double lo = 255, hi = 0;
    for (const STerrainFile::SFace& f : t.faces)
    {
        double s[3], tt[3];
        // Gives the texel position of each of the face's three corners on the page that f.shadow
        // selects; only channel 0 is sampled there.
        FaceShadowTexels(t, f, s, tt);
        for (int k = 0; k < 3; ++k)
        {
            const double l = SampleLinear(pages[f.shadow], s[k], tt[k], 0);
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    }
    EXPECT_GT(lo, 40) << "shadow too dark";
    EXPECT_GT(hi, 200) << "no full sunlight";
}

TEST(ShippedPack, SoundsAreCanonicalEightBitMonoWavWithoutClipping)
{
    ASSERT_TRUE(OpenShippedPack());
    struct SCase
    {
        const char* name;
        double minSeconds, maxSeconds;
    };
    // The order matters: the comparisons after the loop pick sounds by their index here, 4 being
    // the wind.
    const SCase cases[] = {{"sound/fly8bit.wav", 0.2, 1.5},   {"sound/cry8bit1.wav", 0.4, 3},
                           {"sound/cry8bit2.wav", 0.4, 3},   {"sound/cry8bit3.wav", 0.4, 3},
                           {"sound/wind8bit.wav", 30, 60},   {"sound/ptero8bit.wav", 0.3, 3},
                           {"sound/ptero8bit2.wav", 0.3, 3}};
    std::vector<std::string> bodies;
    for (const SCase& c : cases)
    {
        std::string w = Entry(c.name);
        // The header takes 44 bytes, so every fixed offset read below lies inside the string.
        ASSERT_GT(w.size(), 44u) << c.name;
        EXPECT_EQ(w.compare(0, 4, "RIFF"), 0) << c.name;
        // The RIFF size leaves out its own eight bytes, the tag and the size field.
        EXPECT_EQ(Le32(w, 4), w.size() - 8) << c.name;
        EXPECT_EQ(w.compare(8, 8, "WAVEfmt "), 0) << c.name;
        EXPECT_EQ(Le32(w, 16), 16u) << c.name;
        EXPECT_EQ(Le16(w, 20), 1u) << c.name;   // PCM
        EXPECT_EQ(Le16(w, 22), 1u) << c.name;   // mono
        uint32_t rate = Le32(w, 24);
        EXPECT_GE(rate, 11025u) << c.name;
        EXPECT_EQ(Le32(w, 28), rate) << c.name;  // one byte per sample
        EXPECT_EQ(Le16(w, 32), 1u) << c.name;
        EXPECT_EQ(Le16(w, 34), 8u) << c.name;
        EXPECT_EQ(w.compare(36, 4, "data"), 0) << c.name;
        // The data must fill the rest of the file, so no chunk may follow it and everything from
        // byte 44 on is samples.
        ASSERT_EQ(Le32(w, 40), w.size() - 44) << c.name;
        // One byte per sample makes the byte count the sample count: 330750 bytes at 11025 a
        // second last 30 seconds.
        double seconds = static_cast<double>(w.size() - 44) / rate;
        EXPECT_GE(seconds, c.minSeconds) << c.name;
        EXPECT_LE(seconds, c.maxSeconds) << c.name;
        int lo = 255, hi = 0;
        for (size_t i = 44; i < w.size(); ++i)
        {
            lo = std::min<int>(lo, static_cast<unsigned char>(w[i]));
            hi = std::max<int>(hi, static_cast<unsigned char>(w[i]));
        }
        // Eight-bit WAV samples are unsigned with silence at 128, so 0 and 255 are the two limits
        // where a clipped wave would lie flat.
        EXPECT_GT(lo, 0) << c.name << " clips";
        EXPECT_LT(hi, 255) << c.name << " clips";
        EXPECT_GT(hi - lo, 150) << c.name << " is nearly silent";
        // Adds one body for each case, which keeps the indexes in step with the table; a failed
        // ASSERT above ends the whole test, so no case is skipped.
        bodies.push_back(w.substr(44));
    }
    // The wind loops: the step from its last sample to its first is an ordinary one.
    const std::string& wind = bodies[4];
    // The largest jump between neighbouring samples inside the wind is the measure for the jump at
    // the loop point, which needs no fixed limit then.
    int maxStep = 0;
    for (size_t i = 1; i < wind.size(); ++i)
        maxStep = std::max(maxStep, std::abs(static_cast<unsigned char>(wind[i]) - static_cast<unsigned char>(wind[i - 1])));
    EXPECT_LE(std::abs(static_cast<unsigned char>(wind.front()) - static_cast<unsigned char>(wind.back())), maxStep);
    // Three different screeches and two different calls.
    EXPECT_NE(bodies[1], bodies[2]);
    EXPECT_NE(bodies[2], bodies[3]);
    EXPECT_NE(bodies[5], bodies[6]);
}
