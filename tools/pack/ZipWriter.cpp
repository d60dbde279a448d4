// Zip output through minizip's raw mode: every entry encrypted, deflated
// unless it is an image that is compressed already (then stored).
#include "tools/pack/ZipWriter.h"

#include "resources/ZipCrypt.h"
#include "tools/common/Noise.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <minizip/zip.h>
#include <zlib.h>

namespace
{
bool DeflateRaw(const std::vector<uint8_t>& in, std::vector<uint8_t>* out)
{
    z_stream zs = {};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out->resize(deflateBound(&zs, static_cast<uLong>(in.size())) + 16);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out->data();
    zs.avail_out = static_cast<uInt>(out->size());
    int rc = deflate(&zs, Z_FINISH);
    out->resize(zs.total_out);
    deflateEnd(&zs);
    return rc == Z_STREAM_END;
}

// PNG and JPEG files are compressed already: a second deflate gains next to
// nothing and costs an inflation at every load.
bool IsCompressedImage(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

bool AddEntry(zipFile zf, const SPackEntry& e, const char* password)
{
    uint32_t crc = ZipCrc32(e.data.data(), e.data.size());
    const bool store = IsCompressedImage(e.name);
    std::vector<uint8_t> packed;
    if (store)
        packed = e.data;
    else if (!DeflateRaw(e.data, &packed))
        return false;

    // Encryption header: eleven bytes derived from the entry, then the CRC's
    // high byte, which unzip tools check against the password.
    uint32_t nameHash = ZipCrc32(reinterpret_cast<const unsigned char*>(e.name.data()), e.name.size());
    gen::CRandom rnd((static_cast<uint64_t>(nameHash) << 32) | crc);
    std::vector<uint8_t> out(CZipCrypt::HeaderSize + packed.size());
    for (size_t i = 0; i + 1 < CZipCrypt::HeaderSize; ++i)
        out[i] = static_cast<uint8_t>(rnd.Next() >> 56);
    out[CZipCrypt::HeaderSize - 1] = static_cast<uint8_t>(crc >> 24);
    std::copy(packed.begin(), packed.end(), out.begin() + CZipCrypt::HeaderSize);
    CZipCrypt crypt(password);
    crypt.Encrypt(out.data(), out.size());

    zip_fileinfo fi = {};
    fi.tmz_date.tm_year = 2024;  // a fixed, valid DOS time: 2024-01-01 12:00:00
    fi.tmz_date.tm_mon = 0;
    fi.tmz_date.tm_mday = 1;
    fi.tmz_date.tm_hour = 12;
    fi.dosDate = 0;
    fi.external_fa = 0100644u << 16;
    if (zipOpenNewFileInZip4(zf, e.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, store ? 0 : Z_DEFLATED,
                             store ? 0 : 9, 1, -MAX_WBITS, 8,
                             Z_DEFAULT_STRATEGY, nullptr, 0, 0, 1 /* encrypted */) != ZIP_OK)
        return false;
    bool ok = zipWriteInFileInZip(zf, out.data(), static_cast<unsigned>(out.size())) == ZIP_OK;
    ok = zipCloseFileInZipRaw(zf, static_cast<uLong>(e.data.size()), crc) == ZIP_OK && ok;
    return ok;
}
}

bool WritePackFile(const char* path, const std::vector<SPackEntry>& entries, const char* password)
{
    zipFile zf = zipOpen(path, APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const SPackEntry& e : entries)
        if (!(ok = AddEntry(zf, e, password)))
            break;
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    if (!ok)
        std::remove(path);
    return ok;
}
