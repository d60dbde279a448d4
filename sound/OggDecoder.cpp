// Ogg Vorbis images, decoded whole with Tremor into one block of 16-bit
// samples that becomes one OpenAL buffer.
#include "sound/Decoders.h"
#include "sound/MemStream.h"
#include "sound/AlBuffer.h"
#include "sound/OggLinks.h"

#include <AL/al.h>
#include <cstdint>
#include <cstdlib>
#include <tremor/ivorbisfile.h>

namespace
{
// The largest decoded sound accepted: far beyond any sound of the pack, and
// well inside the 32-bit byte count that OpenAL takes.
const long long kMaxPcmBytes = 64ll * 1024 * 1024;

// The decoder is closed and the block freed on every way out.
class COggFile
{
public:
    COggFile() : m_bOpen(false), m_pBlock(nullptr) {}
    ~COggFile()
    {
        std::free(m_pBlock);
        if (m_bOpen)
            ov_clear(&m_File);
    }
    COggFile(const COggFile&) = delete;
    COggFile& operator=(const COggFile&) = delete;

    bool Open(SMemStream* stream)
    {
        ov_callbacks callbacks = {mem_read_func, mem_seek_func, mem_close_func, mem_tell_func};
        // A failed open has already released what it took.
        m_bOpen = ov_open_callbacks(stream, &m_File, nullptr, 0, callbacks) >= 0;
        return m_bOpen;
    }

    OggVorbis_File m_File;
    bool m_bOpen;
    char* m_pBlock;
};

// Channels and rate of the whole stream: every link must match the first,
// with one or two channels (OpenAL's formats).
bool ReadFormat(OggVorbis_File* file, int* channels, long* rate)
{
    vorbis_info* first = ov_info(file, 0);
    if (!first || (first->channels != 1 && first->channels != 2) || first->rate <= 0 || first->rate > 0x7fffffffl)
        return false;
    long links = ov_streams(file);
    for (long i = 1; i < links; ++i)
    {
        vorbis_info* link = ov_info(file, static_cast<int>(i));
        if (!link || link->channels != first->channels || link->rate != first->rate)
            return false;
    }
    *channels = first->channels;
    *rate = first->rate;
    return true;
}
}  // namespace

unsigned int CreateBufferFromOggFileImage(const char* image, unsigned int size)
{
    if (!image || size > 0x7fffffffu)
        return 0;
    const unsigned char* file = reinterpret_cast<const unsigned char*>(image);
    if (!OggLaterLinksOpen(file, static_cast<int32_t>(size)))
        return 0;
    SMemStream stream = {file, static_cast<int32_t>(size), 0};
    COggFile ogg;
    if (!ogg.Open(&stream))
        return 0;

    int channels = 0;
    long rate = 0;
    if (!ReadFormat(&ogg.m_File, &channels, &rate))
        return 0;
    long long samples = ov_pcm_total(&ogg.m_File, -1);
    // Checked before the multiplication, so the product cannot overflow.
    if (samples < 0 || samples > kMaxPcmBytes / (2 * channels))
        return 0;
    int bytes = static_cast<int>(2 * channels * samples);

    ogg.m_pBlock = static_cast<char*>(std::malloc(bytes > 0 ? bytes : 1));
    if (!ogg.m_pBlock)
        return 0;
    int filled = 0;
    while (filled < bytes)
    {
        int bitstream = 0;
        long got = ov_read(&ogg.m_File, ogg.m_pBlock + filled, bytes - filled, &bitstream);
        // An early end, a hole or a decoding error drops the whole sound.
        if (got <= 0)
            return 0;
        filled += static_cast<int>(got);
    }

    return CreateAlBuffer(channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, ogg.m_pBlock, bytes,
                          static_cast<ALsizei>(rate));
}
