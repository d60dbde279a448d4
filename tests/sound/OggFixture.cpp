// Test helper program: encodes a sine tone as Ogg Vorbis with libvorbisenc.
// It runs as its own process because libvorbis and Tremor export the same
// symbol names and cannot share one binary.
//
//   kestrune_ogg_fixture OUT CHANNELS RATE FRAMES SERIAL [EXTRA]
//
// EXTRA adds that many samples to the last granule position, so that the
// stream announces more samples than it holds.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
bool WritePages(ogg_stream_state* os, FILE* out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page))
    {
        if (std::fwrite(page.header, 1, page.header_len, out) != static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, page.body_len, out) != static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: %s OUT CHANNELS RATE FRAMES SERIAL [EXTRA]\n", argv[0]);
        return 2;
    }
    int channels = std::atoi(argv[2]);
    long rate = std::atol(argv[3]);
    long frames = std::atol(argv[4]);
    int serial = std::atoi(argv[5]);
    long long extra = argc > 6 ? std::atoll(argv[6]) : 0;

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0)
        return 1;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    bool ok = WritePages(&os, out, true);

    // One packet per page, so that tests can drop whole pages.
    // Channel c carries a sine of 440 * (c + 1) Hz at a quarter of full scale.
    const long chunk = 1024;
    long done = 0;
    bool eos = false;
    while (ok && !eos)
    {
        long n = frames - done < chunk ? frames - done : chunk;
        if (n > 0)
        {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = 0.25f * std::sin(2.0 * M_PI * 440.0 * (c + 1) * (done + i) / rate);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        else
        {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1)
        {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet))
            {
                if (packet.e_o_s)
                {
                    packet.granulepos += extra;
                    eos = true;
                }
                ogg_stream_packetin(&os, &packet);
                ok = ok && WritePages(&os, out, true);
            }
        }
    }

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
