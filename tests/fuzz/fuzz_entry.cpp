// CZipEntryDecoder over any entry. The input is a small record and the
// entry's plain bytes, which the target encrypts under the pack password,
// so that mutations reach the deflate stream rather than the cipher:
//   byte 0: method (0 stored, 1 deflated, anything else as it is)
//   bytes 1-4: CRC-32, bytes 5-8: declared size, byte 9: feed piece size
//   then the 12-byte encryption header and the data.
// Declared sizes the raw bytes cannot hold are refused before memory is
// taken, as the pack reader does. The same entry fed whole and fed in
// pieces must decode alike.
#include "FuzzSupport.h"
#include "resources/PackPassword.h"
#include "resources/ZipCrypt.h"
#include "resources/ZipEntryDecoder.h"

#include <vector>

namespace
{
const size_t kRecordSize = 10;

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Decodes the raw bytes fed in pieces of at most piece bytes; out holds the
// content when the result is true.
bool Decode(int method, uint32_t crc, const std::vector<unsigned char>& raw, size_t piece, std::vector<unsigned char>& out)
{
    CZipEntryDecoder decoder(PackPassword(), method, out.empty() ? nullptr : out.data(), out.size());
    std::vector<unsigned char> chunk;
    bool ok = true;
    for (size_t pos = 0; ok && pos < raw.size() && !decoder.Ended(); pos += piece)
    {
        const size_t n = std::min(piece, raw.size() - pos);
        chunk.assign(raw.begin() + pos, raw.begin() + pos + n);  // Feed decrypts in place
        ok = decoder.Feed(chunk.data(), chunk.size());
    }
    return ok && decoder.Finish(crc);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kRecordSize)
        return 0;
    const int method = data[0] == 0 ? CZipEntryDecoder::MethodStored
                       : data[0] == 1 ? CZipEntryDecoder::MethodDeflated
                                      : data[0];
    const uint32_t crc = ReadU32(data + 1);
    const uint32_t declared = ReadU32(data + 5);
    const size_t piece = 1 + data[9] * 37u;
    std::vector<unsigned char> raw(data + kRecordSize, data + size);

    // The cap only keeps executions quick; it changes no decoding path.
    if (!CZipEntryDecoder::SizeFits(method, raw.size(), declared) || declared > (4u << 20))
        return 0;
    CZipCrypt crypt(PackPassword());
    crypt.Encrypt(raw.data(), raw.size());

    std::vector<unsigned char> whole(declared), pieces(declared);
    const bool okWhole = Decode(method, crc, raw, raw.size() ? raw.size() : 1, whole);
    const bool okPieces = Decode(method, crc, raw, piece, pieces);
    FUZZ_CHECK(okWhole == okPieces);
    if (okWhole)
    {
        FUZZ_CHECK(whole == pieces);
        FUZZ_CHECK(ZipCrc32(whole.data(), whole.size()) == crc);
        if (method == CZipEntryDecoder::MethodStored)
            FUZZ_CHECK(declared == 0 ||
                       std::memcmp(whole.data(), data + kRecordSize + CZipCrypt::HeaderSize, declared) == 0);
    }
    return 0;
}
