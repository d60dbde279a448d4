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

unsigned char CZipCrypt::_StreamByte() const
{
    uint32_t t = (m_nKeys[2] | 2u) & 0xffffu;
    return static_cast<unsigned char>(((t * (t ^ 1u)) >> 8) & 0xffu);
}

void CZipCrypt::_UpdateKeys(unsigned char plain)
{
    m_nKeys[0] = CrcByte(m_nKeys[0], plain);
    m_nKeys[1] = (m_nKeys[1] + (m_nKeys[0] & 0xffu)) * 134775813u + 1u;
    m_nKeys[2] = CrcByte(m_nKeys[2], static_cast<unsigned char>(m_nKeys[1] >> 24));
}

void CZipCrypt::Decrypt(unsigned char* buf, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        buf[i] ^= _StreamByte();
        _UpdateKeys(buf[i]);
    }
}

void CZipCrypt::Encrypt(unsigned char* buf, size_t size)
{
    for (size_t i = 0; i < size; ++i)
    {
        unsigned char plain = buf[i];
        buf[i] ^= _StreamByte();
        _UpdateKeys(plain);
    }
}

uint32_t ZipCrc32(const unsigned char* data, size_t size, uint32_t crc)
{
    return static_cast<uint32_t>(crc32_z(crc, data, size));
}
