// A pack-entry blob made from a string, for loaders that take an IData:
// the bytes are copied into a malloc'd buffer that _data then owns.
#pragma once

#include "resources/Data.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

inline std::unique_ptr<IData> Blob(const std::string& text)
{
    // One byte more, so that an empty text still gets a buffer of its own.
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(text.size() + 1));
    std::memcpy(bytes, text.data(), text.size());
    return std::unique_ptr<IData>(new _data(bytes, static_cast<int32_t>(text.size())));
}
