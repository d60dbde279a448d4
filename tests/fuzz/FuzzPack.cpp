// The in-memory pack file (a memfd opened by path) and a writer of the
// smallest archive the reader takes: one stored entry, encrypted under the
// pack password, its local header, the central directory and the end record.
#include "FuzzPack.h"

#include "FuzzSupport.h"
#include "resources/PackPassword.h"
#include "resources/PackReader.h"
#include "resources/ZipCrypt.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
void Put(std::vector<unsigned char>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
}  // namespace

bool FuzzOpenArchive(const uint8_t* data, size_t size)
{
    static const int s_nFile = memfd_create("pack", 0);
    static const std::string s_sPath = "/proc/self/fd/" + std::to_string(s_nFile);
    FUZZ_CHECK(s_nFile >= 0);
    FUZZ_CHECK(ftruncate(s_nFile, 0) == 0);
    FUZZ_CHECK(pwrite(s_nFile, data, size, 0) == static_cast<ssize_t>(size));
    return CPackReader::Init(s_sPath.c_str());
}

bool FuzzOpenEntry(const char* name, const uint8_t* data, size_t size)
{
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name));
    const uint32_t crc = ZipCrc32(data, size);
    const uint32_t raw = static_cast<uint32_t>(size + CZipCrypt::HeaderSize);
    // Version 20, encrypted, stored, a fixed date; then CRC and both sizes.
    const auto common = [&](std::vector<unsigned char>& out) {
        Put(out, 20, 2), Put(out, 1, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0x21, 2);
        Put(out, crc, 4), Put(out, raw, 4), Put(out, static_cast<uint32_t>(size), 4);
        Put(out, nameLength, 2), Put(out, 0, 2);
    };
    std::vector<unsigned char> zip;
    Put(zip, 0x04034b50, 4);
    common(zip);
    zip.insert(zip.end(), name, name + nameLength);
    const size_t dataAt = zip.size();
    zip.resize(dataAt + CZipCrypt::HeaderSize);
    zip.insert(zip.end(), data, data + size);
    CZipCrypt(PackPassword()).Encrypt(zip.data() + dataAt, raw);

    const uint32_t directoryAt = static_cast<uint32_t>(zip.size());
    Put(zip, 0x02014b50, 4);
    Put(zip, 20, 2);
    common(zip);
    Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 0, 4), Put(zip, 0, 4);
    zip.insert(zip.end(), name, name + nameLength);
    const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directoryAt;
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 2), Put(zip, 0, 2), Put(zip, 1, 2), Put(zip, 1, 2);
    Put(zip, directorySize, 4), Put(zip, directoryAt, 4), Put(zip, 0, 2);
    return FuzzOpenArchive(zip.data(), zip.size());
}
