// The pack reader: minizip finds an entry and hands over its raw bytes;
// CZipEntryDecoder decrypts, inflates and checks them.
#include "resources/PackReader.h"

#include "resources/PackPassword.h"
#include "resources/ZipEntryDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

unzFile CPackReader::m_Zip = nullptr;

namespace
{
// Longest entry name looked up; longer names are refused.
const size_t MaxNameLength = 255;
// Largest entry handed out. Sizes come from the archive and are not trusted:
// anything larger is refused before any memory is taken.
const uLong MaxEntrySize = 256ul * 1024 * 1024;
// Raw bytes are read through a buffer of this size.
const unsigned ReadChunk = 64 * 1024;
// Bytes in the open archive: no entry's data reaches past them.
uint64_t g_nArchiveSize = 0;
std::string g_Identity;
// What the central directory says of every entry (name, CRC-32, size), as
// one FNV-1a hash: a file rewritten in place with other contents, even
// within the granularity of its time stamps, gets another digest.
std::string DirectoryDigest(unzFile zip)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const unsigned char*>(bytes)[i];
            hash *= 1099511628211ull;
        }
    };
    char name[MaxNameLength + 1];
    unz_file_info info;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip ends the name with a zero only when it fits the buffer;
        // a longer one is cut to the buffer's size.
        const uint64_t fields[2] = {info.crc, info.uncompressed_size};
        mix(name, info.size_filename < sizeof(name) ? info.size_filename : sizeof(name));
        mix("", 1);
        mix(fields, sizeof(fields));
    }
    return std::to_string(hash);
}
}  // namespace

bool CPackReader::Init(const char* path)
{
    Done();
    struct stat st;
    if (path && stat(path, &st) == 0 && st.st_size > 0)
    {
        g_nArchiveSize = static_cast<uint64_t>(st.st_size);
        m_Zip = unzOpen(path);
        if (m_Zip)
            g_Identity = std::string(path) + '\n' + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) +
                         ' ' + std::to_string(st.st_size) + ' ' + DirectoryDigest(m_Zip);
    }
    return m_Zip != nullptr;
}

void CPackReader::Done()
{
    if (m_Zip)
        unzClose(m_Zip);
    m_Zip = nullptr;
    g_nArchiveSize = 0;
    g_Identity.clear();
}

const std::string& CPackReader::Identity()
{
    return g_Identity;
}

std::string CPackReader::EntryKey(const char* name)
{
    std::string key = g_Identity;
    key += '\n';
    for (const char* p = name; *p; ++p)
    {
        const char c = *p == '\\' ? '/' : *p;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::unique_ptr<IData> CPackReader::LoadData(const char* name)
{
    return std::unique_ptr<IData>(_LoadFromPack(name));
}

IData* CPackReader::_LoadFromPack(const char* name)
{
    if (!m_Zip || !name)
        return nullptr;

    char buffer[1024];
    const size_t length = std::strlen(name);
    if (length > MaxNameLength)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        buffer[i] = name[i] == '\\' ? '/' : name[i];
    buffer[length] = '\0';

    // minizip keeps a failed directory walk as a state that fails every
    // later look-up (a directory shorter than its end record says ends the
    // walk for a missing name that way); starting over from the first entry
    // clears it. 2: compare ignoring ASCII case; the first match wins.
    if (unzGoToFirstFile(m_Zip) != UNZ_OK || unzLocateFile(m_Zip, buffer, 2) != UNZ_OK)
        return nullptr;
    unz_file_info info;
    if (unzGetCurrentFileInfo(m_Zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return nullptr;

    // 0xFFFFFFFF also marks a Zip64 entry, which the pack never holds.
    const uLong size = info.uncompressed_size;
    if (size == 0xFFFFFFFFul || size > static_cast<uLong>(INT32_MAX) || size > MaxEntrySize)
        return nullptr;
    const int method = static_cast<int>(info.compression_method);
    if (method != CZipEntryDecoder::MethodStored && method != CZipEntryDecoder::MethodDeflated)
        return nullptr;
    // Memory is taken only for what the archive's bytes can hold.
    uLong rawLeft = info.compressed_size;
    if (rawLeft > g_nArchiveSize || !CZipEntryDecoder::SizeFits(method, rawLeft, size))
        return nullptr;

    int rawMethod = 0;
    if (unzOpenCurrentFile2(m_Zip, &rawMethod, nullptr, 1) != UNZ_OK)
        return nullptr;
    if (unzGetCurrentFileZStreamPos64(m_Zip) > g_nArchiveSize - rawLeft)
    {
        unzCloseCurrentFile(m_Zip);
        return nullptr;
    }

    // One byte at least, so that an empty entry still has a valid pointer.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
    unsigned char* chunk = static_cast<unsigned char*>(std::malloc(ReadChunk));
    bool ok = bytes && chunk && rawMethod == method;
    if (ok)
    {
        CZipEntryDecoder decoder(PackPassword(), method, bytes, size);
        while (ok && rawLeft > 0 && !decoder.Ended())
        {
            const unsigned want = rawLeft < ReadChunk ? static_cast<unsigned>(rawLeft) : ReadChunk;
            const int got = unzReadCurrentFile(m_Zip, chunk, want);
            ok = got > 0 && decoder.Feed(chunk, static_cast<size_t>(got));
            if (ok)
                rawLeft -= static_cast<uLong>(got);
        }
        ok = ok && decoder.Finish(static_cast<uint32_t>(info.crc));
    }
    unzCloseCurrentFile(m_Zip);
    std::free(chunk);

    if (!ok)
    {
        std::free(bytes);
        return nullptr;
    }
    return new _data(bytes, static_cast<int32_t>(size));
}
