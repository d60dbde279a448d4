// CZipEntryDecoder: turns the raw bytes of one zip entry (as stored in the
// archive: 12-byte encryption header, then stored or deflated data) into its
// content. Every entry is decrypted with traditional zip encryption, whatever
// its encryption flag says; the header's check byte is not compared, so a
// wrong password shows up as an inflation error or a CRC mismatch.
//
// The raw bytes may arrive in pieces (Feed), so that an untrusted compressed
// size never decides how much memory is taken. The output buffer is the
// caller's, exactly as large as the declared uncompressed size; nothing is
// ever written past it.
#pragma once

#include "resources/ZipCrypt.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

class CZipEntryDecoder
{
public:
    static const int MethodStored = 0;
    static const int MethodDeflated = 8;

    // Whether rawSize raw bytes (encryption header included) can decode to
    // size bytes at all: a stored entry is its raw bytes less the header, and
    // deflate expands at most 1032 : 1. Callers check this before they take
    // memory for an untrusted declared size.
    static bool SizeFits(int method, uint64_t rawSize, uint64_t size);

    // out must hold size bytes; it may be null only when size is 0.
    CZipEntryDecoder(const char* password, int method, unsigned char* out, size_t size);
    ~CZipEntryDecoder();
    CZipEntryDecoder(const CZipEntryDecoder&) = delete;
    CZipEntryDecoder& operator=(const CZipEntryDecoder&) = delete;

    // Decrypts chunk in place and decodes it. False once the entry is known
    // to be bad (unknown method, corrupt stream, more data than declared).
    // Raw bytes after the end of a deflate stream are ignored.
    bool Feed(unsigned char* chunk, size_t size);
    // True when no more raw bytes are needed: a deflate stream has ended.
    bool Ended() const { return m_bEnded; }
    // After the last Feed: true when the header was read, the data ended
    // exactly at the declared size and its CRC-32 equals crc.
    bool Finish(uint32_t crc);

private:
    bool _Inflate(unsigned char* chunk, size_t size);

    CZipCrypt m_Crypt;
    int m_nMethod;
    unsigned char* m_pOut;
    size_t m_nSize;
    size_t m_nWritten;
    size_t m_nHeaderLeft;  // encryption header bytes still to skip
    z_stream m_Stream;
    bool m_bStreamOpen;
    bool m_bEnded;
    bool m_bFailed;
};
