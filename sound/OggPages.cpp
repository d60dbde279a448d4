// The pages of an Ogg image as libogg's sync finds them reading forward
// (Tremor's reader): a page is a capture pattern with a valid checksum,
// anything else is skipped to the next 'O', and a capture pattern whose page
// reaches past the end ends the read.
//
// The reader's rules are followed in one pass, with no copy of the image:
// every capture pattern whose page would fit is a candidate, and a running
// checksum of the image decides all of them at once. The Ogg checksum
// (CRC-32, polynomial 0x04c11db7, no reflection, initial value 0) is linear:
// with P(n) the checksum of the first n bytes, the checksum of the bytes
// from a to b is P(b) + P(a) * x^(8 (b - a)), modulo the polynomial, so each
// candidate costs two products instead of a pass over its up to 64 KiB.
#include "sound/OggPages.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
const uint32_t kPolynomial = 0x04c11db7u;
// A page's header, segment table and body together never exceed this.
const int32_t kMaxPage = 27 + 255 + 255 * 255;
const int32_t kHeader = 27;
const int32_t kChecksumAt = 22;

struct SCrcTable
{
    uint32_t m_Byte[256];
    SCrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ kPolynomial : r << 1;
            m_Byte[i] = r;
        }
    }
};
const SCrcTable g_Crc;

inline uint32_t CrcByte(uint32_t crc, unsigned char byte)
{
    return (crc << 8) ^ g_Crc.m_Byte[(crc >> 24) ^ byte];
}

// x^(8 n) modulo the polynomial, for every page length n: what the checksum
// of a run of bytes is multiplied by when n more bytes follow it. Made on
// first use, in static storage.
struct SShiftTable
{
    uint32_t m_Shift[kMaxPage + 1];
    SShiftTable()
    {
        m_Shift[0] = 1;
        for (int32_t n = 1; n <= kMaxPage; ++n)
            m_Shift[n] = CrcByte(m_Shift[n - 1], 0);
    }
};

// a * b modulo the polynomial, without branches.
uint32_t MulMod(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int i = 31; i >= 0; --i)
    {
        r = (r << 1) ^ (kPolynomial & (0u - (r >> 31)));
        r ^= a & (0u - ((b >> i) & 1u));
    }
    return r;
}

uint32_t Le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Capture patterns whose pages lie wholly inside the image, waiting for the
// running checksum to reach their ends. Every end still to come lies less
// than a page beyond the position reached (and inside the image), so each
// has a slot of its own in a ring of lists. The nearest end is kept, so that
// the bytes up to it can be summed without a look at each.
class CWaiting
{
public:
    struct SCandidate
    {
        int32_t m_nStart;
        uint32_t m_nCrcAtStart;
        int32_t m_nNext;  // the next candidate with the same end, or -1
    };

    explicit CWaiting(int32_t size)
    {
        const int32_t longest = std::min(size, kMaxPage);
        while (m_nSlots <= longest)
            m_nSlots <<= 1;
    }

    // The nearest end of a waiting candidate; past every position when none waits.
    int32_t NextEnd() const { return m_nNextEnd; }

    void Add(int32_t start, int32_t end, uint32_t crc)
    {
        if (m_Heads.empty())
            m_Heads.assign(m_nSlots, -1);
        int32_t index;
        if (m_nFree >= 0)
        {
            index = m_nFree;
            m_nFree = m_Pool[index].m_nNext;
        }
        else
        {
            index = static_cast<int32_t>(m_Pool.size());
            m_Pool.push_back(SCandidate());
        }
        int32_t& head = m_Heads[end & (m_nSlots - 1)];
        m_Pool[index] = SCandidate{start, crc, head};
        head = index;
        ++m_nWaiting;
        m_nNextEnd = std::min(m_nNextEnd, end);
    }

    // Calls take(candidate) for every candidate that ends at NextEnd(), and
    // forgets them. The search for the next end never passes a slot twice
    // over the whole image: it stops at the nearest end, and every slot it
    // passes is empty.
    template <typename TTake>
    void TakeNext(TTake take)
    {
        const int32_t end = m_nNextEnd;
        int32_t& head = m_Heads[end & (m_nSlots - 1)];
        while (head >= 0)
        {
            const int32_t index = head;
            take(m_Pool[index]);
            head = m_Pool[index].m_nNext;
            m_Pool[index].m_nNext = m_nFree;
            m_nFree = index;
            --m_nWaiting;
        }
        m_nNextEnd = INT32_MAX;
        if (m_nWaiting > 0)
            for (int32_t at = end + 1;; ++at)
                if (m_Heads[at & (m_nSlots - 1)] >= 0)
                {
                    m_nNextEnd = at;
                    break;
                }
    }

private:
    int32_t m_nSlots = 1;  // a power of two longer than any page of the image
    std::vector<int32_t> m_Heads;
    std::vector<SCandidate> m_Pool;
    int32_t m_nFree = -1;
    int32_t m_nWaiting = 0;
    int32_t m_nNextEnd = INT32_MAX;
};

bool IsCapture(const unsigned char* p)
{
    return p[0] == 'O' && p[1] == 'g' && p[2] == 'g' && p[3] == 'S';
}

// The end of the page whose capture pattern starts at `at`, or -1 when its
// header or body would reach past the end of the image. `segmentBytes`
// gives the sum of the image's bytes over a range: the body's length is the
// sum of the segment table.
template <typename TSum>
int32_t PageEnd(const unsigned char* image, int32_t size, int32_t at, TSum segmentBytes)
{
    if (size - at < kHeader)
        return -1;
    const int32_t segments = image[at + 26];
    if (size - at < kHeader + segments)
        return -1;
    const int32_t length = kHeader + segments + segmentBytes(at + kHeader, at + kHeader + segments);
    return size - at < length ? -1 : at + length;
}

int32_t PageEnd(const unsigned char* image, int32_t size, int32_t at)
{
    return PageEnd(image, size, at, [image](int32_t from, int32_t to) {
        int32_t sum = 0;
        for (int32_t i = from; i < to; ++i)
            sum += image[i];
        return sum;
    });
}

// Sums of the image's bytes over the ranges a segment table can take from
// the position reached: running totals kept just ahead of it in a ring.
class CByteSums
{
public:
    CByteSums(const unsigned char* image, int32_t size) : m_pImage(image), m_nSize(size) {}
    // Ranges from `at` on, ending at most a header and a full table later.
    void MoveTo(int32_t at)
    {
        const int32_t need = std::min(m_nSize, at + kHeader + 255);
        for (; m_nFilled < need; ++m_nFilled)
            m_Total[(m_nFilled + 1) & kMask] = m_Total[m_nFilled & kMask] + m_pImage[m_nFilled];
    }
    // Unsigned wrap-around leaves the difference exact.
    int32_t operator()(int32_t from, int32_t to) const
    {
        return static_cast<int32_t>(m_Total[to & kMask] - m_Total[from & kMask]);
    }

private:
    static const int32_t kMask = 511;
    const unsigned char* m_pImage;
    int32_t m_nSize;
    int32_t m_nFilled = 0;  // m_Total holds the sums of the first 0 .. m_nFilled bytes
    uint32_t m_Total[kMask + 1] = {};
};

// Every capture pattern that starts a whole page with a valid checksum, by
// start.
std::vector<std::pair<int32_t, int32_t>> ValidPages(const unsigned char* image, int32_t size)
{
    std::vector<std::pair<int32_t, int32_t>> valid;
    static const SShiftTable s_Table;
    const uint32_t* shift = s_Table.m_Shift;
    CWaiting waiting(size);
    CByteSums sums(image, size);
    uint32_t crc = 0;  // of the bytes before `at`
    for (int32_t at = 0;;)
    {
        if (at == waiting.NextEnd())
            waiting.TakeNext([&](const CWaiting::SCandidate& c) {
                const int32_t length = at - c.m_nStart;
                // The page's checksum is taken with its checksum field
                // zeroed: take that field's share out again.
                const unsigned char* field = image + c.m_nStart + kChecksumAt;
                uint32_t fieldCrc = 0;
                for (int i = 0; i < 4; ++i)
                    fieldCrc = CrcByte(fieldCrc, field[i]);
                const uint32_t sum = crc ^ MulMod(c.m_nCrcAtStart, shift[length]) ^
                                     MulMod(fieldCrc, shift[length - kChecksumAt - 4]);
                if (sum == Le32(field))
                    valid.emplace_back(c.m_nStart, at);
            });
        if (at == size)
            break;
        if (size - at >= 4 && IsCapture(image + at))
        {
            sums.MoveTo(at);
            const int32_t end = PageEnd(image, size, at, sums);
            if (end >= 0)
                waiting.Add(at, end, crc);
        }
        // Up to the next 'O' or the next end, only the checksum moves on.
        const void* o = std::memchr(image + at + 1, 'O', static_cast<size_t>(size - at - 1));
        const int32_t next =
            std::min(o ? static_cast<int32_t>(static_cast<const unsigned char*>(o) - image) : size, waiting.NextEnd());
        for (; at < next; ++at)
            crc = CrcByte(crc, image[at]);
    }
    std::sort(valid.begin(), valid.end());
    return valid;
}
}  // namespace

std::vector<SOggPage> OggReadPages(const unsigned char* image, int32_t size, bool* hidden)
{
    std::vector<SOggPage> pages;
    *hidden = false;
    if (!image || size <= 0)
        return pages;
    const std::vector<std::pair<int32_t, int32_t>> valid = ValidPages(image, size);

    // The forward read: a valid page is taken whole; any other byte is
    // skipped to the next 'O'; a capture pattern whose page does not fit,
    // or fewer than a header's bytes left, ends the read.
    size_t next = 0;
    int32_t at = 0;
    while (size - at >= kHeader)
    {
        if (IsCapture(image + at))
        {
            while (next < valid.size() && valid[next].first < at)
                ++next;
            if (next < valid.size() && valid[next].first == at)
            {
                const unsigned char* header = image + at;
                pages.push_back(SOggPage{at, valid[next].second - at, Le32(header + 14), (header[5] & 0x02) != 0});
                at = valid[next].second;
                continue;
            }
            // Only near the end can a page reach past it.
            if (size - at < kMaxPage && PageEnd(image, size, at) < 0)
                break;
        }
        const void* o = std::memchr(image + at + 1, 'O', static_cast<size_t>(size - at - 1));
        at = o ? static_cast<int32_t>(static_cast<const unsigned char*>(o) - image) : size;
    }
    // Every valid page the read did not meet is hidden from it.
    *hidden = valid.size() != pages.size();
    return pages;
}
