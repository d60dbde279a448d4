// Traditional PKWARE zip encryption: three 32-bit keys driven by CRC-32.
#include "resources/ZipCrypt.h"

#include <zlib.h>

namespace
{
uint32_t CrcByte(uint32_t crc, unsigned char b)
{
    static const z_crc_t* s_pTable = get_crc_table();
    return s_pTable[(crc ^ b) & 0xff] ^ (crc >> 8);
}
}

CZipCrypt::CZipCrypt(const char* password)
{
    m_nKeys[0] = 0x12345678u;
    m_nKeys[1] = 0x23456789u;
    m_nKeys[2] = 0x34567890u;
    for (const char* p = password; *p; ++p)
        _UpdateKeys(static_cast<unsigned char>(*p));
}

void CZipCrypt::_UpdateKeys(unsigned char plain)
{
    m_nKeys[0] = CrcByte(m_nKeys[0], plain);
    m_nKeys[1] = (m_nKeys[1] + (m_nKeys[0] & 0xffu)) * 134775813u + 1u;
    m_nKeys[2] = CrcByte(m_nKeys[2], static_cast<unsigned char>(m_nKeys[1] >> 24));
}

// Every byte's key update needs the plain byte before it, so the loop is
// serial by nature; it runs on local copies of the keys and the table, which
// writes through buf (a char pointer may alias anything) would otherwise
// force back to memory at every byte.
template <bool kDecrypt>
static void Crypt(uint32_t (&keys)[3], unsigned char* buf, size_t size)
{
    const z_crc_t* table = get_crc_table();
    uint32_t k0 = keys[0], k1 = keys[1], k2 = keys[2];
    for (size_t i = 0; i < size; ++i)
    {
        const uint32_t t = (k2 | 2u) & 0xffffu;
        const unsigned char stream = static_cast<unsigned char>((t * (t ^ 1u)) >> 8);
        const unsigned char in = buf[i];
        const unsigned char plain = kDecrypt ? static_cast<unsigned char>(in ^ stream) : in;
        buf[i] = static_cast<unsigned char>(in ^ stream);
        k0 = table[(k0 ^ plain) & 0xffu] ^ (k0 >> 8);
        k1 = (k1 + (k0 & 0xffu)) * 134775813u + 1u;
        k2 = table[(k2 ^ (k1 >> 24)) & 0xffu] ^ (k2 >> 8);
    }
    keys[0] = k0, keys[1] = k1, keys[2] = k2;
}

void CZipCrypt::Decrypt(unsigned char* buf, size_t size)
{
    Crypt<true>(m_nKeys, buf, size);
}

void CZipCrypt::Encrypt(unsigned char* buf, size_t size)
{
    Crypt<false>(m_nKeys, buf, size);
}

uint32_t ZipCrc32(const unsigned char* data, size_t size, uint32_t crc)
{
    return static_cast<uint32_t>(crc32_z(crc, data, size));
}
