// LoadData of a 10 MB deflated pack entry against plain zlib inflation of the
// very same deflate stream: the difference is what minizip, decryption and
// the CRC check cost on top of inflation.
#include "resources/PackPassword.h"
#include "resources/PackReader.h"
#include "resources/ZipCrypt.h"

#include "support/TestPack.h"

#include "Interleaved.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const EntryName = "models/big.smd";

// Text like the model files: keywords, names and numbers, about 4:1 under
// deflate.
std::string ModelText(size_t size)
{
    static const char* const s_pWords[] = {"vertex ", "bone ", "frame ", "texture ", "normal ",
                                           "weight ", "canyon ", "wing ", "tail ", "jaw "};
    std::string text;
    // The loop below may overshoot by one word and one number, at most 15 characters, so 64 spare
    // bytes prevent any reallocation.
    text.reserve(size + 64);
    uint32_t seed = 12345u;
    char number[32];
    while (text.size() < size)
    {
        // A fixed seed and wrapping 32-bit arithmetic give the same text in every run, which keeps
        // the compressed size and the timings comparable.
        seed = seed * 1103515245u + 12345u;
        text += s_pWords[(seed >> 16) % 10];
        // The number runs from 0.00 to 199.99, and about one in four ends its line instead of
        // being followed by a space.
        std::snprintf(number, sizeof number, "%u.%02u%c", (seed >> 8) % 200, seed % 100,
                      (seed >> 20) % 4 ? ' ' : '\n');
        text += number;
    }
    // Cuts the overshoot to the exact size, possibly in the middle of a word or number.
    text.resize(size);
    return text;
}

// Shared by all the benchmarks here and built once by Fixture(). The other members may be used
// only when m_bOk is true: the pack was written, opened and its stream extracted.
struct SFixture
{
    std::string m_sText;
    std::unique_ptr<CTestPack> m_pPack;
    std::vector<unsigned char> m_Stream;  // the entry's deflate stream, decrypted
    bool m_bOk = false;
};

// The entry's raw bytes, decrypted and without the encryption header.
bool ReadStream(std::vector<unsigned char>& stream)
{
    // The 2 asks minizip for a name comparison that ignores case.
    if (unzLocateFile(CPackReader::m_Zip, EntryName, 2) != UNZ_OK)
        return false;
    unz_file_info info;
    // Method 8 is deflate, the only one Inflate() can undo. The size check keeps the header skip
    // at the end of this function within the buffer.
    if (unzGetCurrentFileInfo(CPackReader::m_Zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.compression_method != 8 || info.compressed_size < CZipCrypt::HeaderSize)
        return false;
    int method = 0;
    // The last argument, 1, opens the entry raw: minizip neither inflates nor, without a password,
    // decrypts, so the read returns the bytes as stored.
    if (unzOpenCurrentFile2(CPackReader::m_Zip, &method, nullptr, 1) != UNZ_OK)
        return false;
    std::vector<unsigned char> raw(info.compressed_size);
    const int got = unzReadCurrentFile(CPackReader::m_Zip, raw.data(), static_cast<unsigned>(raw.size()));
    unzCloseCurrentFile(CPackReader::m_Zip);
    // A failed read gives a negative count and a truncated one a smaller count; both are rejected,
    // after the entry has been closed.
    if (got != static_cast<int>(raw.size()))
        return false;
    // Decryption has to start at the header although it is then dropped, because the cipher's keys
    // change with each byte and the data after it depends on them.
    CZipCrypt(PackPassword()).Decrypt(raw.data(), raw.size());
    stream.assign(raw.begin() + CZipCrypt::HeaderSize, raw.end());
    return true;
}

const SFixture& Fixture()
{
    static SFixture s_Fixture;
    static bool s_bMade = false;
    if (!s_bMade)
    {
        // Set before the work, so a failed build is not tried again: m_bOk stays false and each
        // benchmark skips itself.
        s_bMade = true;
        s_Fixture.m_sText = ModelText(10u << 20);
        s_Fixture.m_pPack.reset(new CTestPack({{EntryName, s_Fixture.m_sText}}));
        // The order matters: Init needs the finished pack file, and ReadStream reads through the
        // zip handle that Init opened.
        s_Fixture.m_bOk = s_Fixture.m_pPack->Ok() && CPackReader::Init(s_Fixture.m_pPack->Path().c_str()) &&
                          ReadStream(s_Fixture.m_Stream);
    }
    return s_Fixture;
}

// Plain zlib inflation of the entry's stream into out (the text's size).
bool Inflate(const SFixture& f, unsigned char* out)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits mean a raw deflate stream, without zlib header or checksum, which is
    // how zip entries are stored.
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<unsigned char*>(f.m_Stream.data());
    z.avail_in = static_cast<uInt>(f.m_Stream.size());
    z.next_out = out;
    z.avail_out = static_cast<uInt>(f.m_sText.size());
    // The output has exactly the text's size, so a single call with Z_FINISH can reach the end of
    // the stream; any other result counts as failure.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

void BM_LoadData(benchmark::State& state)
{
    const SFixture& f = Fixture();
    if (!f.m_bOk)
    {
        state.SkipWithError("cannot make the test pack");
        return;
    }
    for (auto _ : state)
    {
        std::unique_ptr<IData> data = CPackReader::LoadData(EntryName);
        if (!data || data->GetSize() != static_cast<int32_t>(f.m_sText.size()))
        {
            state.SkipWithError("LoadData failed");
            return;
        }
        benchmark::DoNotOptimize(data->GetData());
    }
    // Counts inflated bytes, as BM_ZlibInflate does, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.m_sText.size());
    state.counters["compressed_MB"] = f.m_Stream.size() / 1e6;
}

void BM_ZlibInflate(benchmark::State& state)
{
    const SFixture& f = Fixture();
    if (!f.m_bOk)
    {
        state.SkipWithError("cannot make the test pack");
        return;
    }
    for (auto _ : state)
    {
        // Allocated and freed within the timed loop, so the cost of a fresh output buffer is part
        // of the result.
        unsigned char* out = static_cast<unsigned char*>(std::malloc(f.m_sText.size()));
        const bool ok = Inflate(f, out);
        benchmark::DoNotOptimize(out);
        std::free(out);
        if (!ok)
        {
            state.SkipWithError("inflate failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.m_sText.size());
}
// LoadData and plain inflation in turn; "ratio" is LoadData's time over
// inflation's.
void BM_LoadDataOverInflate(benchmark::State& state)
{
    const SFixture& f = Fixture();
    if (!f.m_bOk)
    {
        state.SkipWithError("cannot make the test pack");
        return;
    }
    // One buffer serves all rounds here, unlike in BM_ZlibInflate, so the ratio need not equal
    // that of the two separate benchmarks.
    std::vector<unsigned char> out(f.m_sText.size());
    RunInterleaved(
        state, "load",
        [] {
            std::unique_ptr<IData> data = CPackReader::LoadData(EntryName);
            benchmark::DoNotOptimize(data.get());
        },
        "inflate",
        [&] {
            Inflate(f, out.data());
            benchmark::DoNotOptimize(out.data());
        });
}

// The traditional zip decryption alone, over as many bytes as the entry's
// raw data.
void BM_Decrypt(benchmark::State& state)
{
    const SFixture& f = Fixture();
    if (!f.m_bOk)
    {
        state.SkipWithError("cannot make the test pack");
        return;
    }
    // Decrypt works in place, so it gets a copy and the shared fixture stays intact.
    std::vector<unsigned char> bytes(f.m_Stream);
    for (auto _ : state)
    {
        // Made anew for each pass, since the keys advance as bytes are decrypted; setting them up
        // from the password is timed too.
        CZipCrypt crypt(PackPassword());
        crypt.Decrypt(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The CRC-32 check alone, over the entry's content.
void BM_Crc(benchmark::State& state)
{
    const SFixture& f = Fixture();
    if (!f.m_bOk)
    {
        state.SkipWithError("cannot make the test pack");
        return;
    }
    const unsigned char* text = reinterpret_cast<const unsigned char*>(f.m_sText.data());
    for (auto _ : state)
        benchmark::DoNotOptimize(ZipCrc32(text, f.m_sText.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.m_sText.size());
}
}  // namespace

// Whichever benchmark runs first builds the fixture, before its timed loop, so any of them can be
// run alone.
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDataOverInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decrypt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
