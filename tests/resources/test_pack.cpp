// The pack reader against real archives written by Info-ZIP's zip -P:
// look-ups, decryption, inflation, CRC and size checks, and its lifecycle.
#include "resources/PackReader.h"

#include "support/FileBytes.h"
#include "support/PeakMemory.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>

namespace
{
// Compressible but not trivial: words drawn from a small vocabulary.
std::string Words(size_t size, uint32_t seed)
{
    static const char* const s_pWords[] = {"canyon ", "ridge ", "wing ", "dusk ", "stone ",
                                           "glide ", "cliff ", "ember\n", "sky ", "dust "};
    std::string text;
    while (text.size() < size)
    {
        seed = seed * 1103515245u + 12345u;
        text += s_pWords[(seed >> 16) % 10];
    }
    text.resize(size);
    return text;
}

// Every byte value, in an order that does not compress.
std::string Binary(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// A '/'-separated name of exactly n characters (no component above 255).
std::string LongName(size_t n)
{
    std::string name;
    while (name.size() + 10 < n)
        name += "abcdefghi/";
    name.append(n - name.size(), 'x');
    return name;
}

std::string Content(const std::unique_ptr<IData>& data)
{
    return std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
}

const std::string g_sSky = Words(300 * 1024, 7);  // spans several read chunks
const std::string g_sCamera = Binary(100 * 1024);
const std::string g_sLong255 = LongName(255);
const std::string g_sLong256 = LongName(256);

// One pack shared by the look-up tests.
class PackTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pPack = new CTestPack({
            {"textures/sky.png", g_sSky},
            {"models/camera.ani", g_sCamera, STestPackEntry::Stored},
            {"Case/Name.txt", "earlier"},
            {"case/name.TXT", "later"},
            {"empty.txt", "", STestPackEntry::Stored},
            {g_sLong255, "255"},
            {g_sLong256, "256"},
            {"plain/stored.bin", g_sCamera, STestPackEntry::Stored, STestPackEntry::NoKey},
            {"plain/words.txt", g_sSky, STestPackEntry::Deflated, STestPackEntry::NoKey},
            {"other/stored.bin", g_sCamera, STestPackEntry::Stored, STestPackEntry::OtherKey},
            {"other/words.txt", g_sSky, STestPackEntry::Deflated, STestPackEntry::OtherKey},
        });
    }
    static void TearDownTestSuite()
    {
        delete s_pPack;
        s_pPack = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_pPack->Ok()) << s_pPack->Error();
        ASSERT_TRUE(CPackReader::Init(s_pPack->Path().c_str()));
    }
    void TearDown() override { CPackReader::Done(); }

    // The pack still serves a good entry.
    static void ExpectUsable()
    {
        std::unique_ptr<IData> data = CPackReader::LoadData("textures/sky.png");
        ASSERT_TRUE(data);
        EXPECT_EQ(Content(data), g_sSky);
    }

    static CTestPack* s_pPack;
};
CTestPack* PackTest::s_pPack = nullptr;

TEST_F(PackTest, EntriesAreStoredAndDeflatedAsIntended)
{
    // The fixture is only worth something if zip kept the methods asked for.
    const std::pair<const char*, uLong> methods[] = {{"textures/sky.png", 8}, {"models/camera.ani", 0}};
    for (const auto& m : methods)
    {
        ASSERT_EQ(unzLocateFile(CPackReader::m_Zip, m.first, 2), UNZ_OK) << m.first;
        unz_file_info info;
        ASSERT_EQ(unzGetCurrentFileInfo(CPackReader::m_Zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(info.compression_method, m.second) << m.first;
        EXPECT_EQ(info.flag & 1u, 1u) << m.first << " is not encrypted";
    }
}

TEST_F(PackTest, LooksUpEntries)
{
    std::string long255Loud = g_sLong255;
    for (char& c : long255Loud)
        c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct SCase
    {
        std::string m_sQuery;
        bool m_bFound;
        std::string m_sContent;
    };
    const SCase cases[] = {
        {"textures/sky.png", true, g_sSky},
        {"TEXTURES\\SKY.PNG", true, g_sSky},
        {"Textures\\sky.PNG", true, g_sSky},
        {"models/camera.ani", true, g_sCamera},
        {"MODELS/Camera.Ani", true, g_sCamera},
        // Two names differing only in case: the earlier entry wins, even
        // over an exact match of the later one.
        {"case/name.txt", true, "earlier"},
        {"case/name.TXT", true, "earlier"},
        {"empty.txt", true, ""},
        {g_sLong255, true, "255"},
        {long255Loud, true, "255"},
        {g_sLong256, false, ""},
        {"", false, ""},
        {"missing.txt", false, ""},
        {"textures/sky", false, ""},
        {"textures/sky.png.bak", false, ""},
        // Decryption applies to every entry: an unencrypted one is garbage,
        // and so is one under another password.
        {"plain/stored.bin", false, ""},
        {"plain/words.txt", false, ""},
        {"other/stored.bin", false, ""},
        {"other/words.txt", false, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_sQuery.size() > 40 ? "long name of " + std::to_string(c.m_sQuery.size()) : c.m_sQuery);
        std::unique_ptr<IData> data = CPackReader::LoadData(c.m_sQuery.c_str());
        ASSERT_EQ(static_cast<bool>(data), c.m_bFound);
        if (data)
        {
            ASSERT_NE(data->GetData(), nullptr);
            EXPECT_EQ(data->GetSize(), static_cast<int32_t>(c.m_sContent.size()));
            EXPECT_EQ(Content(data), c.m_sContent);
        }
        ExpectUsable();
    }
}

TEST_F(PackTest, LoadsTheSameEntryRepeatedly)
{
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<IData> data = CPackReader::LoadData("models/camera.ani");
        ASSERT_TRUE(data);
        EXPECT_EQ(Content(data), g_sCamera);
    }
}

TEST_F(PackTest, InitOnMissingOrBadFileClosesTheOpenPack)
{
    const std::string notZip = s_pPack->Path() + ".txt";
    std::ofstream(notZip) << "not a zip archive";
    for (const std::string& path : {std::string("/nonexistent/media.dat"), notZip})
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(CPackReader::Init(s_pPack->Path().c_str()));
        EXPECT_FALSE(CPackReader::Init(path.c_str()));
        EXPECT_EQ(CPackReader::m_Zip, nullptr);
        EXPECT_FALSE(CPackReader::LoadData("textures/sky.png"));
    }
    EXPECT_FALSE(CPackReader::Init(nullptr));
}

TEST_F(PackTest, LoadDataWithoutAnOpenPackIsEmpty)
{
    CPackReader::Done();
    EXPECT_FALSE(CPackReader::LoadData("textures/sky.png"));
    CPackReader::Done();  // closing twice is harmless
    EXPECT_FALSE(CPackReader::LoadData("textures/sky.png"));
}

TEST_F(PackTest, InitAgainSwitchesToTheNewPack)
{
    CTestPack second({{"textures/sky.png", "second pack"}});
    ASSERT_TRUE(second.Ok()) << second.Error();
    ASSERT_TRUE(CPackReader::Init(second.Path().c_str()));
    std::unique_ptr<IData> data = CPackReader::LoadData("textures/sky.png");
    ASSERT_TRUE(data);
    EXPECT_EQ(Content(data), "second pack");
    EXPECT_FALSE(CPackReader::LoadData("models/camera.ani"));
}

// The identity that the process's caches key on: the same file opened again
// keeps it; the same path rewritten in place with other contents of the
// same size (within one time stamp) does not, and so cannot give a stale
// copy of an entry.
TEST_F(PackTest, IdentityFollowsTheContentsNotTheTimeStamps)
{
    CTestPack first({{"textures/sky.png", "first pack"}});
    CTestPack second({{"textures/sky.png", "other pack"}});
    ASSERT_TRUE(first.Ok() && second.Ok());
    ASSERT_TRUE(CPackReader::Init(first.Path().c_str()));
    const std::string identity = CPackReader::Identity();
    const std::string key = CPackReader::EntryKey("Textures\\SKY.png");
    EXPECT_EQ(key, CPackReader::EntryKey("textures/sky.png"));
    ASSERT_TRUE(CPackReader::Init(first.Path().c_str()));
    EXPECT_EQ(CPackReader::Identity(), identity);

    const std::string bytes = ReadFileBytes(second.Path());
    ASSERT_EQ(bytes.size(), ReadFileBytes(first.Path()).size());
    std::fstream(first.Path(), std::ios::in | std::ios::out | std::ios::binary).write(bytes.data(), bytes.size());
    ASSERT_TRUE(CPackReader::Init(first.Path().c_str()));
    EXPECT_NE(CPackReader::Identity(), identity);
    EXPECT_NE(CPackReader::EntryKey("textures/sky.png"), key);
    CPackReader::Done();
    EXPECT_EQ(CPackReader::Identity(), "");
}

// Damaged archives: one field of one entry rewritten in both its local and
// its central header.
struct SField
{
    size_t m_nLocal;    // offset in the local header
    size_t m_nCentral;  // offset in the central directory header
    size_t m_nWidth;    // bytes
};
const SField g_Method = {8, 10, 2};
const SField g_Crc = {14, 16, 4};
const SField g_Compressed = {18, 20, 4};
const SField g_Uncompressed = {22, 24, 4};

uint32_t Get(const std::string& zip, size_t at, size_t width)
{
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(zip.at(at + i))) << (8 * i);
    return v;
}
void Put(std::string& zip, size_t at, size_t width, uint32_t v)
{
    for (size_t i = 0; i < width; ++i)
        zip.at(at + i) = static_cast<char>(v >> (8 * i));
}

// Walks the central directory of zip to the entry called name and rewrites
// field with change(old value) there and in the entry's local header.
bool Patch(std::string& zip, const std::string& name, const SField& field,
           const std::function<uint32_t(uint32_t)>& change)
{
    const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    if (eocd == std::string::npos)
        return false;
    const uint32_t count = Get(zip, eocd + 10, 2);
    size_t at = Get(zip, eocd + 16, 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t nameLength = Get(zip, at + 28, 2);
        const size_t next = at + 46 + nameLength + Get(zip, at + 30, 2) + Get(zip, at + 32, 2);
        if (zip.compare(at + 46, nameLength, name) == 0)
        {
            const size_t local = Get(zip, at + 42, 4);
            const uint32_t value = change(Get(zip, at + field.m_nCentral, field.m_nWidth));
            Put(zip, at + field.m_nCentral, field.m_nWidth, value);
            Put(zip, local + field.m_nLocal, field.m_nWidth, value);
            return true;
        }
        at = next;
    }
    return false;
}

TEST(PackDamage, DamagedEntriesAreEmptyAndThePackStaysUsable)
{
    const std::string words = Words(50 * 1024, 3);
    const std::string bytes = Binary(5000);
    CTestPack pack({
        {"words.txt", words},
        {"bytes.bin", bytes, STestPackEntry::Stored},
        {"good.txt", "still readable"},
    });
    ASSERT_TRUE(pack.Ok()) << pack.Error();
    const std::string original = ReadFileBytes(pack.Path());

    // Unpatched, both entries read: what fails below fails for the patch.
    ASSERT_TRUE(CPackReader::Init(pack.Path().c_str()));
    std::unique_ptr<IData> intact = CPackReader::LoadData("words.txt");
    ASSERT_TRUE(intact);
    EXPECT_EQ(Content(intact), words);
    intact = CPackReader::LoadData("bytes.bin");
    ASSERT_TRUE(intact);
    EXPECT_EQ(Content(intact), bytes);

    struct SCase
    {
        const char* m_pWhat;
        const char* m_pEntry;
        SField m_Field;
        std::function<uint32_t(uint32_t)> m_Change;
    };
    const auto set = [](uint32_t v) { return [v](uint32_t) { return v; }; };
    const auto add = [](int32_t d) { return [d](uint32_t v) { return v + static_cast<uint32_t>(d); }; };
    const auto flipLowByte = [](uint32_t v) { return v ^ 0xffu; };
    const SCase cases[] = {
        {"crc of a deflated entry", "words.txt", g_Crc, flipLowByte},
        {"crc of a stored entry", "bytes.bin", g_Crc, flipLowByte},
        {"size 0xFFFFFFFF", "words.txt", g_Uncompressed, set(0xFFFFFFFFu)},
        {"size above 2 GiB", "words.txt", g_Uncompressed, set(0x80000000u)},
        {"size of 300 MiB", "words.txt", g_Uncompressed, set(300u << 20)},
        {"inflates past its size", "words.txt", g_Uncompressed, add(-1)},
        {"inflates short of its size", "words.txt", g_Uncompressed, add(1)},
        {"stored past its size", "bytes.bin", g_Uncompressed, add(-1)},
        {"stored short of its size", "bytes.bin", g_Uncompressed, add(1)},
        {"deflate data cut short", "words.txt", g_Compressed, add(-1)},
        {"stored data cut short", "bytes.bin", g_Compressed, add(-1)},
        {"no room for the encryption header", "bytes.bin", g_Compressed, set(11)},
        {"unknown method", "words.txt", g_Method, set(12)},
        // Far beyond the few kilobytes of this archive: the read runs off its end.
        {"compressed size past the end of the file", "words.txt", g_Compressed, set(0xFFFFFFFFu)},
    };
    const std::string patched = pack.Path() + ".patched";
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        std::string zip = original;
        ASSERT_TRUE(Patch(zip, c.m_pEntry, c.m_Field, c.m_Change));
        std::ofstream(patched, std::ios::binary | std::ios::trunc) << zip;
        ASSERT_TRUE(CPackReader::Init(patched.c_str()));

        std::unique_ptr<IData> data = CPackReader::LoadData(c.m_pEntry);
        EXPECT_FALSE(data);

        std::unique_ptr<IData> good = CPackReader::LoadData("good.txt");
        ASSERT_TRUE(good);
        EXPECT_EQ(Content(good), "still readable");
    }
    CPackReader::Done();
}

// Declared sizes that the archive's few kilobytes cannot hold take no memory:
// a stored entry is no larger than its raw bytes, which must lie inside the
// file, and deflate expands at most 1032 : 1.
TEST(PackDamage, SizesTheArchiveCannotHoldTakeNoMemory)
{
    CTestPack pack({
        {"words.txt", Words(2000, 5)},
        {"bytes.bin", Binary(100), STestPackEntry::Stored},
        {"good.txt", "still readable"},
    });
    ASSERT_TRUE(pack.Ok()) << pack.Error();
    const std::string original = ReadFileBytes(pack.Path());
    const uint32_t declared = 256u << 20;
    struct SCase
    {
        const char* m_pWhat;
        const char* m_pEntry;
        uint32_t m_nCompressed;  // 0: as written
    } cases[] = {
        {"deflated entry declaring 256 MiB", "words.txt", 0},
        {"stored entry declaring 256 MiB of raw bytes too", "bytes.bin", declared + 12},
    };
    const std::string patched = pack.Path() + ".patched";
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.m_pWhat);
        std::string zip = original;
        ASSERT_TRUE(Patch(zip, c.m_pEntry, g_Uncompressed, [&](uint32_t) { return declared; }));
        if (c.m_nCompressed)
        {
            ASSERT_TRUE(Patch(zip, c.m_pEntry, g_Compressed, [&](uint32_t) { return c.m_nCompressed; }));
        }
        std::ofstream(patched, std::ios::binary | std::ios::trunc) << zip;
        ASSERT_TRUE(CPackReader::Init(patched.c_str()));

        std::unique_ptr<IData> data;
        const size_t growth = PeakGrowthDuring([&] { data = CPackReader::LoadData(c.m_pEntry); });
        EXPECT_FALSE(data);
        EXPECT_LT(growth, 16u << 20);
        std::unique_ptr<IData> good = CPackReader::LoadData("good.txt");
        ASSERT_TRUE(good);
        EXPECT_EQ(Content(good), "still readable");
    }
    CPackReader::Done();
}

// An end record that claims more entries than the directory holds: looking
// up a missing name walks off the end of the directory, and every later
// look-up still finds the entries that are there.
TEST(PackDamage, EndRecordClaimingExtraEntriesKeepsLookUpsWorking)
{
    CTestPack pack({{"a.txt", "first"}, {"b.txt", "second"}});
    ASSERT_TRUE(pack.Ok()) << pack.Error();
    std::string zip = ReadFileBytes(pack.Path());
    const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(eocd, std::string::npos);
    Put(zip, eocd + 8, 2, Get(zip, eocd + 8, 2) + 1);    // entries on this disk
    Put(zip, eocd + 10, 2, Get(zip, eocd + 10, 2) + 1);  // entries in all
    const std::string patched = pack.Path() + ".patched";
    std::ofstream(patched, std::ios::binary | std::ios::trunc) << zip;
    ASSERT_TRUE(CPackReader::Init(patched.c_str()));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_FALSE(CPackReader::LoadData("missing.txt"));
        std::unique_ptr<IData> a = CPackReader::LoadData("a.txt");
        ASSERT_TRUE(a);
        EXPECT_EQ(Content(a), "first");
        std::unique_ptr<IData> b = CPackReader::LoadData("B.TXT");
        ASSERT_TRUE(b);
        EXPECT_EQ(Content(b), "second");
    }
    CPackReader::Done();
}
}  // namespace
