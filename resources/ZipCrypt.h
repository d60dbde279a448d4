// Traditional PKWARE zip encryption (the "ZipCrypto" stream cipher of the
// zip application note). The pack reader decrypts with it and the pack
// generator encrypts with it, so both sides agree byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

class CZipCrypt
{
public:
    explicit CZipCrypt(const char* password);

    // Decrypts or encrypts a buffer in place, advancing the key state.
    void Decrypt(unsigned char* buf, size_t size);
    void Encrypt(unsigned char* buf, size_t size);

    // The 12-byte header that precedes every encrypted entry.
    static const size_t HeaderSize = 12;

private:
    void _UpdateKeys(unsigned char plain);

    uint32_t m_nKeys[3];
};

// CRC-32 of the zip format (zlib's crc32), for callers that do not want zlib.
uint32_t ZipCrc32(const unsigned char* data, size_t size, uint32_t crc = 0);
