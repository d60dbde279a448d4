// JPEG decoding with libjpeg-turbo from a memory buffer: grey files give one
// channel, colour files three (RGB); CMYK and YCCK files are refused.
#include "resources/ImageDecode.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

namespace
{
// A progressive file may carry thousands of tiny scans that cost a full pass
// each; no real image needs more than a few dozen.
constexpr int kMaxScans = 500;
constexpr long kMaxMemory = 256L << 20;
// The decoding work, counted in block visits: each scan walks every block of
// the components it holds, however few bytes it has. A DC scan costs one a
// block. AC scans are also charged for their band, which the decoder may walk
// coefficient by coefficient in every block: a refinement scan always does
// (it looks for the coefficients that earlier scans made non-zero), an
// arithmetic-coded scan may (it has no runs of empty blocks), and a Huffman
// scan may when it codes its zeros block by block. Measured, 14 coefficients
// of a Huffman band or 5 of an arithmetic one cost about one block visit.
constexpr int kBandPerVisitHuffman = 14;
constexpr int kBandPerVisitArithmetic = 5;
// The standard progressive script at 4096 x 4096 in full colour costs 11 M
// (25 M arithmetic-coded); this is somewhat more. A small file of many scans
// over a large image reaches it within about a third of a second (Release,
// one core) and is refused instead of costing seconds. (A baseline scan has
// no band: Ss is 0.)
constexpr long long kMaxBlockVisits = 28ll << 20;

// What one block of the current scan costs, in sixteenths of a visit: a
// fixed part, and for AC scans a part that grows with the band.
long long ScanCostPerBlock(j_decompress_ptr d)
{
    const long long band = d->Ss == 0 ? 0 : d->Se - d->Ss + 1;
    const int per = d->arith_code ? kBandPerVisitArithmetic : kBandPerVisitHuffman;
    return 16 + band * 16 / per;
}

struct SJpegState
{
    jpeg_decompress_struct m_Info;
    jpeg_error_mgr m_Error;
    jpeg_progress_mgr m_Progress;
    jmp_buf m_Jump;
    int m_nCountedScan;           // the last scan whose blocks are counted
    long long m_nBlockVisits;     // in sixteenths
};

void OnError(j_common_ptr info)
{
    SJpegState* s = reinterpret_cast<SJpegState*>(info->client_data);
    longjmp(s->m_Jump, 1);
}

void OnMessage(j_common_ptr) {}

// Called before each piece of a scan is read, so a scan is counted before
// any of its blocks is decoded.
void OnProgress(j_common_ptr info)
{
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(info);
    SJpegState* s = reinterpret_cast<SJpegState*>(info->client_data);
    if (d->input_scan_number > kMaxScans)
        OnError(info);
    if (d->input_scan_number == s->m_nCountedScan)
        return;
    s->m_nCountedScan = d->input_scan_number;
    const long long perBlock = ScanCostPerBlock(d);
    for (int i = 0; i < d->comps_in_scan; ++i)
        s->m_nBlockVisits += perBlock * d->cur_comp_info[i]->width_in_blocks * d->cur_comp_info[i]->height_in_blocks;
    if (s->m_nBlockVisits > kMaxBlockVisits * 16)
        OnError(info);
}

bool Decode(SJpegState& s, const unsigned char* bytes, size_t size, SImage& image)
{
    if (setjmp(s.m_Jump))
        return false;
    jpeg_create_decompress(&s.m_Info);
    s.m_Info.client_data = &s;
    jpeg_mem_src(&s.m_Info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.m_Info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (s.m_Info.image_width == 0 || s.m_Info.image_height == 0 ||
        s.m_Info.image_width > (JDIMENSION)kMaxImageSide || s.m_Info.image_height > (JDIMENSION)kMaxImageSide)
        return false;
    switch (s.m_Info.jpeg_color_space)
    {
    case JCS_GRAYSCALE:
        s.m_Info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        return false;
    default:
        s.m_Info.out_color_space = JCS_RGB;
        break;
    }
    s.m_Info.mem->max_memory_to_use = kMaxMemory;
    s.m_Progress.progress_monitor = OnProgress;
    s.m_Info.progress = &s.m_Progress;
    jpeg_start_decompress(&s.m_Info);

    int channels = s.m_Info.output_components;
    if (channels != 1 && channels != 3)
        return false;
    size_t stride = static_cast<size_t>(s.m_Info.output_width) * channels;
    image.m_Pixels.resize(stride * s.m_Info.output_height);
    while (s.m_Info.output_scanline < s.m_Info.output_height)
    {
        JSAMPROW row = image.m_Pixels.data() + s.m_Info.output_scanline * stride;
        if (jpeg_read_scanlines(&s.m_Info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&s.m_Info);
    image.m_nWidth = static_cast<int>(s.m_Info.output_width);
    image.m_nHeight = static_cast<int>(s.m_Info.output_height);
    image.m_nChannels = channels;
    return true;
}
}  // namespace

bool DecodeJpeg(const unsigned char* bytes, size_t size, SImage& image)
{
    image = SImage();
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    SJpegState s = {};
    s.m_Info.err = jpeg_std_error(&s.m_Error);
    s.m_Error.error_exit = OnError;
    s.m_Error.output_message = OnMessage;
    s.m_Info.client_data = &s;
    bool ok = Decode(s, bytes, size, image);
    jpeg_destroy_decompress(&s.m_Info);
    if (!ok)
        image = SImage();
    return ok;
}
