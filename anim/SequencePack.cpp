// Loading a sequence by its entry name in the media pack.
#include "anim/Sequence.h"

#include "resources/PackReader.h"

#include <utility>

bool CSequence::Load(const char* name)
{
    std::unique_ptr<IData> data = CPackReader::LoadData(name);
    if (!data)
        return false;
    return Load(std::move(data));
}
