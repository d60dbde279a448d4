// WAV and Ogg Vorbis images in memory becoming OpenAL buffers, on a real
// OpenAL Soft device (the wave-file backend).
#include "sound/Decoders.h"
#include "sound/MemStream.h"
#include "sound/OggPages.h"

#include "AudioTest.h"
#include "support/LiboggPages.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ogg/ogg.h>
#include <random>

namespace
{
// An OpenAL device and current context for the decoders to upload into.
class DecoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (NoAudioDevice())
            GTEST_SKIP() << "no audio device in this run";
        m_pDevice = alcOpenDevice(nullptr);
        ASSERT_NE(m_pDevice, nullptr);
        m_pContext = alcCreateContext(m_pDevice, nullptr);
        ASSERT_NE(m_pContext, nullptr);
        alcMakeContextCurrent(m_pContext);
        alGetError();
    }
    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        if (m_pContext)
            alcDestroyContext(m_pContext);
        if (m_pDevice)
            alcCloseDevice(m_pDevice);
    }

    struct SBufferInfo
    {
        int m_nFrequency, m_nBits, m_nChannels, m_nSize;
    };
    static SBufferInfo Info(ALuint buffer)
    {
        SBufferInfo info = {0, 0, 0, 0};
        alGetBufferi(buffer, AL_FREQUENCY, &info.m_nFrequency);
        alGetBufferi(buffer, AL_BITS, &info.m_nBits);
        alGetBufferi(buffer, AL_CHANNELS, &info.m_nChannels);
        alGetBufferi(buffer, AL_SIZE, &info.m_nSize);
        return info;
    }
    static unsigned int Wav(const std::string& image)
    {
        return CreateBufferFromWavFileImage(image.data(), static_cast<unsigned int>(image.size()));
    }
    static unsigned int Ogg(const std::string& image)
    {
        return CreateBufferFromOggFileImage(image.data(), static_cast<unsigned int>(image.size()));
    }
    // The name the next generated buffer gets. OpenAL Soft hands out the
    // lowest free name, so a leaked buffer shows as a changed name.
    static ALuint NextBufferName()
    {
        ALuint probe = 0;
        alGenBuffers(1, &probe);
        alDeleteBuffers(1, &probe);
        return probe;
    }

    ALCdevice* m_pDevice = nullptr;
    ALCcontext* m_pContext = nullptr;
};

void SetU16(std::string* s, size_t at, uint16_t v)
{
    (*s)[at] = static_cast<char>(v & 0xff);
    (*s)[at + 1] = static_cast<char>(v >> 8);
}

void SetU32(std::string* s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        (*s)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
}  // namespace

TEST_F(DecoderTest, WavAcceptsCanonicalPcm)
{
    struct SCase
    {
        int m_nChannels, m_nBits;
    } cases[] = {{1, 8}, {2, 8}, {1, 16}, {2, 16}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_nChannels << " channels, " << c.m_nBits << " bits");
        std::string image = MakeWav(c.m_nChannels, c.m_nBits, 11025, 100);
        image += "trailing bytes are ignored";
        ALuint buffer = Wav(image);
        ASSERT_NE(buffer, 0u);
        SBufferInfo info = Info(buffer);
        EXPECT_EQ(info.m_nFrequency, 11025);
        EXPECT_EQ(info.m_nBits, c.m_nBits);
        EXPECT_EQ(info.m_nChannels, c.m_nChannels);
        EXPECT_EQ(info.m_nSize, 100 * c.m_nChannels * c.m_nBits / 8);
        alDeleteBuffers(1, &buffer);
    }
}

TEST_F(DecoderTest, WavRejectsOtherLayouts)
{
    const std::string good = MakeWav(1, 16, 8000, 32);
    struct SCase
    {
        const char* m_pName;
        std::function<void(std::string*)> m_Change;
    } cases[] = {
        {"18-byte format chunk",
         [](std::string* s) {
             SetU32(s, 16, 18);
             s->insert(36, 2, '\0');
         }},
        {"list chunk before data",
         [](std::string* s) { s->insert(36, std::string("LIST\4\0\0\0INFO", 12)); }},
        {"data size beyond the image", [](std::string* s) { SetU32(s, 40, 65); }},
        {"data size that would wrap", [](std::string* s) { SetU32(s, 40, 0xfffffff0u); }},
        {"wrong RIFF tag", [](std::string* s) { (*s)[3] = 'X'; }},
        {"no blank after fmt", [](std::string* s) { (*s)[15] = '_'; }},
        {"wrong data tag", [](std::string* s) { (*s)[36] = 'D'; }},
        {"float format", [](std::string* s) { SetU16(s, 20, 3); }},
        {"three channels", [](std::string* s) { SetU16(s, 22, 3); }},
        {"no channels", [](std::string* s) { SetU16(s, 22, 0); }},
        // Depths OpenAL has no format for would play as noise.
        {"24 bits per sample", [](std::string* s) { SetU16(s, 34, 24); }},
        {"32 bits per sample", [](std::string* s) { SetU16(s, 34, 32); }},
        {"12 bits per sample", [](std::string* s) { SetU16(s, 34, 12); }},
        {"no bits per sample", [](std::string* s) { SetU16(s, 34, 0); }},
        {"header cut short", [](std::string* s) { s->resize(43); }},
        {"empty", [](std::string* s) { s->clear(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        std::string image = good;
        c.m_Change(&image);
        EXPECT_EQ(Wav(image), 0u);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
    }
    EXPECT_EQ(CreateBufferFromWavFileImage(nullptr, 100), 0u);
}

TEST_F(DecoderTest, WavUploadRefusedByOpenALLeavesNoBuffer)
{
    // 16-bit stereo data of 3 bytes is no whole frame: OpenAL refuses it.
    std::string image = MakeWav(2, 16, 8000, 1);
    SetU32(&image, 40, 3);
    ALuint next = NextBufferName();
    EXPECT_EQ(Wav(image), 0u);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(NextBufferName(), next);
}

TEST_F(DecoderTest, OggMonoAndStereo)
{
    struct SCase
    {
        const char* m_pFile;
        int m_nChannels, m_nRate, m_nFrames;
    } cases[] = {{"mono.ogg", 1, 22050, 4410}, {"stereo.ogg", 2, 44100, 8820}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pFile);
        std::string image = OggFixture(c.m_pFile);
        ASSERT_FALSE(image.empty());
        ALuint buffer = Ogg(image);
        ASSERT_NE(buffer, 0u);
        SBufferInfo info = Info(buffer);
        EXPECT_EQ(info.m_nFrequency, c.m_nRate);
        EXPECT_EQ(info.m_nBits, 16);
        EXPECT_EQ(info.m_nChannels, c.m_nChannels);
        EXPECT_EQ(info.m_nSize, 2 * c.m_nChannels * c.m_nFrames);
        alDeleteBuffers(1, &buffer);
    }
}

TEST_F(DecoderTest, OggChainOfOneFormatIsOneSound)
{
    std::string chain = OggFixture("mono.ogg") + OggFixture("mono_short.ogg");
    ALuint buffer = Ogg(chain);
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(Info(buffer).m_nSize, 2 * (4410 + 2205));
    alDeleteBuffers(1, &buffer);
}

TEST_F(DecoderTest, OggRejections)
{
    std::string mono = OggFixture("mono.ogg");
    ASSERT_FALSE(mono.empty());
    // A page dropped from the middle: the decoder meets a hole.
    std::string holed;
    {
        size_t third = mono.find("OggS", 1);
        third = mono.find("OggS", third + 1);
        size_t fourth = mono.find("OggS", third + 1);
        size_t fifth = mono.find("OggS", fourth + 1);
        ASSERT_NE(fifth, std::string::npos);
        holed = mono.substr(0, fourth) + mono.substr(fifth);
    }
    struct SCase
    {
        const char* m_pName;
        std::string m_Image;
    } cases[] = {
        {"three channels", OggFixture("three.ogg")},
        {"links change format", mono + OggFixture("stereo.ogg")},
        {"ends before the announced samples", OggFixture("announces_more.ogg")},
        {"announces more than the cap", OggFixture("announces_huge.ogg")},
        {"a page missing in the middle", holed},
        {"a WAV image", MakeWav(1, 16, 8000, 64)},
        {"only the first page", mono.substr(0, mono.find("OggS", 1))},
        {"empty", std::string()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        ALuint next = NextBufferName();
        EXPECT_EQ(Ogg(c.m_Image), 0u);
        EXPECT_EQ(NextBufferName(), next);
    }
    EXPECT_EQ(CreateBufferFromOggFileImage(nullptr, 10), 0u);
}

// Chains with a bad later link are refused whole, and leave nothing behind:
// Tremor's seekable open would lose what it read of such a link (4 bytes of
// serial numbers for the first case, 88 KB of codec set-up for the second,
// a fuzzing find), so the decoder tries every later link on its own first.
// In the sanitizer build LeakSanitizer reports any such block at exit.
TEST_F(DecoderTest, OggChainsWithABadLaterLinkAreRefusedWithoutALeak)
{
    const std::string cases[] = {
        OggFixture("mono.ogg") + OggFixture("stereo.ogg").substr(0, 200),
        ReadFileBytes(KESTRUNE_FUZZ_SEEDS "/ogg/chain_with_a_foreign_page.ogg"),
        // A valid page inside the body of a page whose checksum is wrong.
        ReadFileBytes(KESTRUNE_FUZZ_SEEDS "/ogg/page_hidden_in_a_bad_page.ogg"),
    };
    for (const std::string& chain : cases)
    {
        ASSERT_GT(chain.size(), 2000u);
        EXPECT_EQ(Ogg(chain), 0u);
    }
}

namespace
{
// A valid page (serial 99, not a stream's beginning) whose body is `body`,
// at most 255 bytes.
std::string WrappedInAPage(const std::string& body)
{
    std::string header(28, '\0');
    std::memcpy(&header[0], "OggS", 4);
    header[14] = 99;
    header[26] = 1;
    header[27] = static_cast<char>(body.size());
    std::string page = header + body;
    ogg_page og;
    og.header = reinterpret_cast<unsigned char*>(&page[0]);
    og.header_len = 28;
    og.body = reinterpret_cast<unsigned char*>(&page[28]);
    og.body_len = static_cast<long>(body.size());
    ogg_page_checksum_set(&og);
    return page;
}
}  // namespace

// The decoder's one-pass page reader finds what libogg finds, on real
// files, on files with pages cut, bent or hidden, and on bytes that are all
// capture patterns; a valid page inside another's body is reported hidden.
TEST(OggPages, ReadLikeLibogg)
{
    const std::string mono = OggFixture("mono.ogg"), stereo = OggFixture("stereo.ogg");
    ASSERT_FALSE(mono.empty());
    std::string captures;
    while (captures.size() < 20000)
        captures += "OggS";
    const std::string hiddenSeed = ReadFileBytes(KESTRUNE_FUZZ_SEEDS "/ogg/page_hidden_in_a_bad_page.ogg");
    struct SCase
    {
        const char* m_pName;
        std::string m_Image;
        bool m_bHidden;
    } cases[] = {
        {"mono", mono, false},
        {"chain", mono + stereo, false},
        {"junk before and between", "xxOggSOgg" + mono + "O" + stereo, false},
        {"cut in a page", mono.substr(0, mono.size() - 100), false},
        {"a page cut short", mono.substr(0, mono.find("OggS", 1) + 40) + mono, false},
        {"a page inside a good page's body", WrappedInAPage(mono.substr(0, mono.find("OggS", 1))) + mono, true},
        {"capture patterns only", captures, false},
        {"a page inside a bad page", hiddenSeed, false},
        {"empty", "", false},
    };
    // The decoder's pages and whether it saw a hidden one, against libogg's.
    auto compare = [](const std::string& image, bool* hidden) {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image.data());
        return SamePages(OggReadPages(bytes, static_cast<int32_t>(image.size()), hidden),
                         LiboggPages(bytes, image.size()));
    };
    std::mt19937 random(5);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        bool hidden = false;
        EXPECT_TRUE(compare(c.m_Image, &hidden));
        EXPECT_EQ(hidden, c.m_bHidden);
        // Bytes bent at random, checksums included: still what libogg reads.
        for (int trial = 0; trial < 20 && !c.m_Image.empty(); ++trial)
        {
            std::string bent = c.m_Image;
            for (int k = 0; k < 3; ++k)
                bent[random() % bent.size()] = static_cast<char>(random());
            EXPECT_TRUE(compare(bent, &hidden));
        }
    }
}

TEST(MemStream, SeekRules)
{
    const unsigned char bytes[10] = {0};
    struct SCase
    {
        int32_t m_nFrom;
        int64_t m_nOffset;
        int m_nWhence;
        int m_nResult;
        int32_t m_nPos;  // position afterwards
    } cases[] = {
        {5, 0, SEEK_SET, 0, 0},       {5, 10, SEEK_SET, 0, 10},     {5, 11, SEEK_SET, -1, 5},
        {5, -1, SEEK_SET, -1, 5},     {5, 3, SEEK_CUR, 0, 8},       {5, -5, SEEK_CUR, 0, 0},
        {5, -6, SEEK_CUR, -1, 5},     {5, 6, SEEK_CUR, -1, 5},      {5, 0, SEEK_END, 0, 10},
        {5, -10, SEEK_END, 0, 0},     {5, 1, SEEK_END, -1, 5},      {5, -11, SEEK_END, -1, 5},
        {5, INT64_MAX, SEEK_CUR, -1, 5}, {5, INT64_MIN, SEEK_END, -1, 5}, {5, 0, 7, -1, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.m_nOffset << " whence " << c.m_nWhence);
        SMemStream stream = {bytes, 10, c.m_nFrom};
        EXPECT_EQ(mem_seek_func(&stream, c.m_nOffset, c.m_nWhence), c.m_nResult);
        EXPECT_EQ(stream.m_nPos, c.m_nPos);
        EXPECT_EQ(mem_tell_func(&stream), c.m_nPos);
    }
    EXPECT_EQ(mem_seek_func(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(mem_tell_func(nullptr), -1);
    SMemStream stream = {bytes, 10, 0};
    EXPECT_EQ(mem_close_func(&stream), 0);
    EXPECT_EQ(mem_close_func(nullptr), -1);
}

TEST(MemStream, ReadCopiesWholeItemsOnly)
{
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SMemStream stream = {bytes, 10, 0};
    unsigned char out[16] = {0};

    EXPECT_EQ(mem_read_func(out, 3, 2, &stream), 2u);
    EXPECT_EQ(stream.m_nPos, 6);
    EXPECT_EQ(out[5], 5);
    // Four bytes left: one whole item of 3, the last byte stays unread.
    EXPECT_EQ(mem_read_func(out, 3, 5, &stream), 1u);
    EXPECT_EQ(stream.m_nPos, 9);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(mem_read_func(out, 2, 1, &stream), 0u);
    EXPECT_EQ(stream.m_nPos, 9);
    EXPECT_EQ(mem_read_func(out, 1, 4, &stream), 1u);
    EXPECT_EQ(out[0], 9);

    // At the end, after a seek there: nothing.
    ASSERT_EQ(mem_seek_func(&stream, 0, SEEK_END), 0);
    EXPECT_EQ(mem_read_func(out, 1, 1, &stream), 0u);
    EXPECT_EQ(mem_read_func(nullptr, 1, 1, &stream), 0u);
    EXPECT_EQ(mem_read_func(out, 1, 1, nullptr), 0u);
}
