// Decryption, inflation and CRC check of one zip entry's raw bytes.
#include "resources/ZipEntryDecoder.h"

#include <cstring>

CZipEntryDecoder::CZipEntryDecoder(const char* password, int method, unsigned char* out, size_t size)
    : m_Crypt(password), m_nMethod(method), m_pOut(out), m_nSize(size), m_nWritten(0),
      m_nHeaderLeft(CZipCrypt::HeaderSize), m_Stream(), m_bStreamOpen(false), m_bEnded(false),
      m_bFailed(false)
{
    if (method == MethodDeflated)
        // Negative window bits: a raw deflate stream, no zlib header.
        m_bStreamOpen = inflateInit2(&m_Stream, -MAX_WBITS) == Z_OK;
    m_bFailed = (method != MethodStored && !m_bStreamOpen) || (!out && size != 0);
}

CZipEntryDecoder::~CZipEntryDecoder()
{
    if (m_bStreamOpen)
        inflateEnd(&m_Stream);
}

bool CZipEntryDecoder::Feed(unsigned char* chunk, size_t size)
{
    if (m_bFailed)
        return false;
    if (m_bEnded || size == 0)
        return true;
    m_Crypt.Decrypt(chunk, size);

    size_t skip = size < m_nHeaderLeft ? size : m_nHeaderLeft;
    m_nHeaderLeft -= skip;
    chunk += skip;
    size -= skip;
    if (size == 0)
        return true;

    if (m_nMethod == MethodStored)
    {
        if (size > m_nSize - m_nWritten)
            m_bFailed = true;
        else
        {
            std::memcpy(m_pOut + m_nWritten, chunk, size);
            m_nWritten += size;
        }
        return !m_bFailed;
    }
    return _Inflate(chunk, size);
}

bool CZipEntryDecoder::_Inflate(unsigned char* chunk, size_t size)
{
    // zlib counts in unsigned int, so large buffers go through in pieces.
    const size_t maxPiece = 0x40000000u;
    unsigned char spare = 0;
    while (size > 0 && !m_bEnded && !m_bFailed)
    {
        const size_t inPiece = size < maxPiece ? size : maxPiece;
        const size_t room = m_nSize - m_nWritten;
        const size_t outPiece = room < maxPiece ? room : maxPiece;
        m_Stream.next_in = chunk;
        m_Stream.avail_in = static_cast<uInt>(inPiece);
        // zlib wants a non-null output pointer even when there is no room.
        m_Stream.next_out = outPiece ? m_pOut + m_nWritten : &spare;
        m_Stream.avail_out = static_cast<uInt>(outPiece);

        const int rc = inflate(&m_Stream, Z_NO_FLUSH);
        const size_t used = inPiece - m_Stream.avail_in;
        const size_t produced = outPiece - m_Stream.avail_out;
        m_nWritten += produced;
        chunk += used;
        size -= used;

        if (rc == Z_STREAM_END)
            m_bEnded = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            m_bFailed = true;
        else if (used == 0 && produced == 0)
            // Input left but no progress: the stream wants to write past
            // the declared size.
            m_bFailed = true;
    }
    return !m_bFailed;
}

bool CZipEntryDecoder::Finish(uint32_t crc)
{
    if (m_bFailed || m_nHeaderLeft != 0 || m_nWritten != m_nSize)
        return false;
    if (m_nMethod == MethodDeflated && !m_bEnded)
        return false;
    return ZipCrc32(m_pOut, m_nSize) == crc;
}

bool CZipEntryDecoder::SizeFits(int method, uint64_t rawSize, uint64_t size)
{
    if (rawSize < CZipCrypt::HeaderSize)
        return false;
    const uint64_t data = rawSize - CZipCrypt::HeaderSize;
    if (method == MethodStored)
        return size == data;
    // The longest match (258 bytes) costs at least two bits.
    const uint64_t maxRatio = 1032;
    return method == MethodDeflated && size / maxRatio <= data;
}
