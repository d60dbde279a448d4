// kestrune_fuzz_seeds PACK OUT: cuts a (reduced-size) generated pack into
// seed corpora, one folder per fuzz target under OUT:
//   terrain, model, sequence, png, jpeg, tga,     entries by their name
//   wav, ogg                                      and ending
//   tokenizer                                     the first 4 KiB of each text entry
//   entry                                         every entry's raw bytes, decrypted, in fuzz_entry's record
//   packsrc                                       a few small entries, for a small pack made from them
// Nothing here is fuzzed; it runs once at build time.
#include "resources/PackPassword.h"
#include "resources/PackReader.h"
#include "resources/ZipCrypt.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

bool EndsWith(const std::string& s, const char* end)
{
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string Flat(const std::string& name)
{
    std::string flat = name;
    for (char& c : flat)
        if (c == '/')
            c = '_';
    return flat;
}

bool Write(const fs::path& path, const unsigned char* bytes, size_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// The raw bytes of the current entry, decrypted, behind fuzz_entry's record.
bool RawRecord(const unz_file_info& info, std::vector<unsigned char>& record)
{
    int method = 0;
    if (unzOpenCurrentFile2(CPackReader::m_Zip, &method, nullptr, 1) != UNZ_OK)
        return false;
    std::vector<unsigned char> raw(info.compressed_size);
    const int got = raw.empty() ? 0 : unzReadCurrentFile(CPackReader::m_Zip, raw.data(), static_cast<unsigned>(raw.size()));
    unzCloseCurrentFile(CPackReader::m_Zip);
    if (got != static_cast<int>(raw.size()))
        return false;
    CZipCrypt(PackPassword()).Decrypt(raw.data(), raw.size());
    const uint32_t crc = static_cast<uint32_t>(info.crc), size = static_cast<uint32_t>(info.uncompressed_size);
    record = {static_cast<unsigned char>(method == 8 ? 1 : 0)};
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        record.push_back(static_cast<unsigned char>(size >> (8 * i)));
    record.push_back(7);
    record.insert(record.end(), raw.begin(), raw.end());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || !CPackReader::Init(argv[1]))
    {
        std::fprintf(stderr, "usage: kestrune_fuzz_seeds PACK OUT (PACK must open)\n");
        return 2;
    }
    const fs::path out(argv[2]);
    std::vector<std::string> names;
    for (int rc = unzGoToFirstFile(CPackReader::m_Zip); rc == UNZ_OK; rc = unzGoToNextFile(CPackReader::m_Zip))
    {
        char name[300];
        unz_file_info info;
        std::vector<unsigned char> record;
        if (unzGetCurrentFileInfo(CPackReader::m_Zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            !RawRecord(info, record) || !Write(out / "entry" / Flat(name), record.data(), record.size()))
            return 1;
        names.push_back(name);
    }

    size_t small = 0;
    for (const std::string& name : names)
    {
        std::unique_ptr<IData> data = CPackReader::LoadData(name.c_str());
        if (!data)
            return 1;
        const unsigned char* bytes = data->GetData();
        const size_t size = static_cast<size_t>(data->GetSize());
        // The canyon is the terrain; any other model file is a skinned model,
        // whose sequence blocks are a sequence too.
        const bool canyon = name == "models/canyon.smd";
        static const char* const s_Kinds[][2] = {{".smd", "model"}, {".smd", "sequence"}, {".ani", "sequence"},
                                                 {".png", "png"},   {".jpg", "jpeg"},      {".tga", "tga"},
                                                 {".wav", "wav"},   {".ogg", "ogg"}};
        if (canyon && !Write(out / "terrain" / Flat(name), bytes, size))
            return 1;
        for (const auto& kind : s_Kinds)
            if (!canyon && EndsWith(name, kind[0]) && !Write(out / kind[1] / Flat(name), bytes, size))
                return 1;
        if ((EndsWith(name, ".smd") || EndsWith(name, ".ani")) &&
            !Write(out / "tokenizer" / Flat(name), bytes, std::min<size_t>(size, 4096)))
            return 1;
        if (size <= 2048 && small < 3 && !Write(out / "packsrc" / name, bytes, size))
            return 1;
        small += size <= 2048;
    }
    CPackReader::Done();
    return 0;
}
