// The pack reader over any archive: the input becomes the pack file (in
// memory), CPackReader opens it and reads every entry its directory lists,
// by name, before and after a look-up of a name that is not there. The two
// rounds must agree entry by entry: a failed look-up leaves no state behind.
#include "FuzzPack.h"
#include "FuzzSupport.h"
#include "resources/PackReader.h"

#include <string>
#include <vector>

namespace
{
// The first entries of the directory; the walk stops at the first error.
std::vector<std::string> ListNames(size_t most)
{
    std::vector<std::string> names;
    for (int rc = unzGoToFirstFile(CPackReader::m_Zip); rc == UNZ_OK && names.size() < most;
         rc = unzGoToNextFile(CPackReader::m_Zip))
    {
        char name[300];
        unz_file_info info;
        if (unzGetCurrentFileInfo(CPackReader::m_Zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        names.push_back(name);
    }
    return names;
}

// "+" and the entry's content, or "" for an empty result.
std::string Read(const std::string& name)
{
    std::unique_ptr<IData> data = CPackReader::LoadData(name.c_str());
    if (!data)
        return std::string();
    FUZZ_CHECK(data->GetData() != nullptr && data->GetSize() >= 0);
    return "+" + std::string(reinterpret_cast<const char*>(data->GetData()), static_cast<size_t>(data->GetSize()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzOpenArchive(data, size))
        return 0;
    const std::vector<std::string> names = ListNames(16);
    std::vector<std::string> first;
    for (const std::string& name : names)
        first.push_back(Read(name));
    CPackReader::LoadData("no/such/entry.bin");
    for (size_t i = 0; i < names.size(); ++i)
        FUZZ_CHECK(Read(names[i]) == first[i]);
    CPackReader::Done();
    return 0;
}
