// The memory stream's callbacks against a model of fread, fseek and ftell:
// the first two input bytes size the image (taken from the rest of the
// input), the remaining bytes are a program of reads, seeks and tells.
#include "FuzzSupport.h"
#include "sound/MemStream.h"

#include <vector>

namespace
{
// Replays the input as a run of operations on the memory stream, while a plain position kept
// beside it predicts each result. SProgram hands out the operation bytes in order. Each turn of
// the loop takes an opcode, makes the call and compares the answer, then both positions, so a
// difference stops the run at the call that caused it.
struct SProgram
{
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos;

    bool Done() const { return m_nPos >= m_nSize; }
    uint32_t Take(int bytes)
    {
        uint32_t value = 0;
        // Little-endian; bytes past the end count as zero, so a cut-off operation still runs.
        for (int i = 0; i < bytes && m_nPos < m_nSize; ++i)
            value |= static_cast<uint32_t>(m_pData[m_nPos++]) << (8 * i);
        return value;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The check above keeps the divisor at least 1; a size of 10 gives 0 to 8, within the 8 bytes
    // left.
    size_t imageSize = (data[0] | (data[1] << 8)) % (size - 1);
    std::vector<unsigned char> image(data + 2, data + 2 + imageSize);
    SProgram program = {data + 2 + imageSize, size - 2 - imageSize, 0};
    SMemStream stream = {image.data(), static_cast<int32_t>(imageSize), 0};
    int64_t pos = 0;  // the model's position
    std::vector<unsigned char> out;

    while (!program.Done())
    {
        switch (program.Take(1) % 4)
        {
        case 0:
        {
            const size_t itemSize = program.Take(1) % 17;
            const size_t items = program.Take(2);
            out.assign(itemSize * items + 1, 0);
            const size_t got = mem_read_func(out.data(), itemSize, items, &stream);
            size_t expect = 0;
            // Only whole items count: with 10 bytes left, 5 items of 4 give 2, and the position
            // moves by 8.
            if (itemSize > 0)
                expect = std::min(items, static_cast<size_t>(imageSize - pos) / itemSize);
            FUZZ_CHECK(got == expect);
            FUZZ_CHECK(got == 0 || std::memcmp(out.data(), image.data() + pos, got * itemSize) == 0);
            pos += static_cast<int64_t>(got * itemSize);
            break;
        }
        case 1:
        {
            // Three selector values in four shrink the offset to within 32768 either way, near the
            // image; the fourth keeps the full range.
            const int64_t offset = static_cast<int32_t>(program.Take(4)) / ((program.Take(1) % 4) ? 65536 : 1);
            const int whence = static_cast<int>(program.Take(1) % 4);
            const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? pos : static_cast<int64_t>(imageSize);
            // Whence 3 must be refused, though base has a value for it; the exact end is a valid
            // target.
            const bool valid = whence <= SEEK_END && base + offset >= 0 && base + offset <= static_cast<int64_t>(imageSize);
            FUZZ_CHECK(mem_seek_func(&stream, offset, whence) == (valid ? 0 : -1));
            if (valid)
                pos = base + offset;
            break;
        }
        case 2:
            FUZZ_CHECK(mem_tell_func(&stream) == pos);
            break;
        default:
            FUZZ_CHECK(mem_close_func(&stream) == 0);
            FUZZ_CHECK(mem_read_func(nullptr, 1, 1, &stream) == 0 && mem_read_func(out.data(), 1, 1, nullptr) == 0);
            FUZZ_CHECK(mem_seek_func(nullptr, 0, SEEK_SET) == -1 && mem_tell_func(nullptr) == -1);
            break;
        }
        FUZZ_CHECK(stream.m_nPos == pos);
    }
    return 0;
}
