// PNG decoding with libpng from a memory buffer. Palettes, transparency
// chunks and small bit depths are expanded, 16-bit samples stripped to 8, so
// the result has the channel count the file implies (tRNS adds alpha).
#include "resources/ImageDecode.h"

#include <png.h>

#include <cstdint>
#include <cstring>

namespace
{
struct SPngSource
{
    const unsigned char* m_pBytes;
    size_t m_nSize;
    size_t m_nPos;
};

// Everything the decoding touches lives here, outside the frame that calls
// setjmp, so nothing depends on locals after a longjmp.
struct SPngState
{
    png_structp m_pPng = nullptr;
    png_infop m_pInfo = nullptr;
    SPngSource m_Source = {nullptr, 0, 0};
    std::vector<png_bytep> m_Rows;
};

void ReadBytes(png_structp png, png_bytep out, size_t count)
{
    SPngSource* source = static_cast<SPngSource*>(png_get_io_ptr(png));
    if (count > source->m_nSize - source->m_nPos)
        png_error(png, "truncated");
    std::memcpy(out, source->m_pBytes + source->m_nPos, count);
    source->m_nPos += count;
}

void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool Decode(SPngState& s, SImage& image)
{
    if (setjmp(png_jmpbuf(s.m_pPng)))
        return false;
    png_set_read_fn(s.m_pPng, &s.m_Source, ReadBytes);
    png_set_user_limits(s.m_pPng, kMaxImageSide, kMaxImageSide);
    // Chunks whose contents libpng would take memory for by their declared
    // length (text, profiles, palettes of suggestions, metadata) are of no
    // use to a texture: they are skipped unread, so that a length in a tiny
    // file cannot ask for a gigabyte.
    static const png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL";
    png_set_keep_unknown_chunks(s.m_pPng, PNG_HANDLE_CHUNK_NEVER, kSkipped, static_cast<int>(sizeof kSkipped / 5));
    png_read_info(s.m_pPng, s.m_pInfo);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(s.m_pPng, s.m_pInfo, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (width == 0 || height == 0 || width > (png_uint_32)kMaxImageSide || height > (png_uint_32)kMaxImageSide)
        return false;
    // Memory only for what the data can hold: the rows as stored are
    // deflated, and deflate expands at most 1032 : 1.
    const uint64_t fileRows = static_cast<uint64_t>(png_get_rowbytes(s.m_pPng, s.m_pInfo)) * height;
    if (fileRows / 1032 > s.m_Source.m_nSize)
        return false;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.m_pPng);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s.m_pPng);
    if (png_get_valid(s.m_pPng, s.m_pInfo, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(s.m_pPng);
    if (depth == 16)
        png_set_strip_16(s.m_pPng);
    png_set_interlace_handling(s.m_pPng);
    png_read_update_info(s.m_pPng, s.m_pInfo);

    int channels = png_get_channels(s.m_pPng, s.m_pInfo);
    size_t stride = static_cast<size_t>(width) * channels;
    if (channels < 1 || channels > 4 || png_get_rowbytes(s.m_pPng, s.m_pInfo) != stride)
        return false;
    image.m_Pixels.resize(stride * height);
    s.m_Rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        s.m_Rows[y] = image.m_Pixels.data() + y * stride;
    png_read_image(s.m_pPng, s.m_Rows.data());

    image.m_nWidth = static_cast<int>(width);
    image.m_nHeight = static_cast<int>(height);
    image.m_nChannels = channels;
    return true;
}
}  // namespace

bool DecodePng(const unsigned char* bytes, size_t size, SImage& image)
{
    image = SImage();
    if (!bytes || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return false;
    SPngState s;
    s.m_Source = {bytes, size, 0};
    s.m_pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!s.m_pPng)
        return false;
    s.m_pInfo = png_create_info_struct(s.m_pPng);
    bool ok = s.m_pInfo && Decode(s, image);
    png_destroy_read_struct(&s.m_pPng, s.m_pInfo ? &s.m_pInfo : nullptr, nullptr);
    if (!ok)
        image = SImage();
    return ok;
}
