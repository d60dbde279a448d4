// The decoded images kept for share groups that have not uploaded them yet.
#include "resources/ImageCache.h"

#include "resources/PackReader.h"
#include "resources/ShareGroup.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Holds decoded texels in one process-wide list, so that a further share group can upload an image
// without decoding it again. DecodedImage adds to the list and only PruneDecodedImages takes from
// it, after asking the groups what they hold; until then the texels stay in memory.
struct SKept
{
    std::string m_Key;   // CPackReader::EntryKey
    std::string m_Name;  // as first asked for
    std::shared_ptr<const SImage> m_pImage;
};

std::vector<SKept>& Kept()
{
    static std::vector<SKept> s_Kept;
    return s_Kept;
}
}  // namespace

bool DecodedImage(const char* name, std::shared_ptr<const SImage>* image)
{
    const std::string key = CPackReader::EntryKey(name);
    for (const SKept& k : Kept())
        if (k.m_Key == key)
        {
            *image = k.m_pImage;
            return true;
        }
    std::unique_ptr<IData> blob = CPackReader::LoadData(name);
    if (!blob)
        return false;
    std::shared_ptr<SImage> decoded = std::make_shared<SImage>();
    // A failed decode is kept as null, so later calls return true with a null image and do not
    // decode again.
    if (!DecodeImage(blob->GetData(), static_cast<size_t>(blob->GetSize()), *decoded))
        decoded.reset();
    *image = decoded;
    Kept().push_back(SKept{key, name, decoded});
    return true;
}

void PruneDecodedImages()
{
    // EntryKey puts the same newline after the identity, so a digest ending in 12 does not match
    // one ending in 123.
    const std::string pack = CPackReader::Identity() + '\n';
    std::vector<SKept>& kept = Kept();
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&pack](const SKept& k) {
                                  if (k.m_Key.compare(0, pack.size(), pack) != 0)
                                      return true;
                                  // With no groups the loop finds none lacking, and the image is
                                  // dropped.
                                  for (const CShareGroup* group : CShareGroup::Groups())
                                      if (!group->Holds(CShareGroup::kTexture, k.m_Name.c_str()))
                                          return false;
                                  return true;
                              }),
               kept.end());
}

size_t DecodedImagesKept()
{
    return Kept().size();
}
