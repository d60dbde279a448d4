// CPackReader: the process-wide reader of the media pack, a zip archive whose
// entries are all encrypted under the build-time password. Hands out the
// whole decrypted, inflated content of one entry as an owned blob.
#pragma once

#include "resources/Data.h"

#include <memory>
#include <string>
#include <minizip/unzip.h>

class CPackReader
{
public:
    CPackReader() = delete;

    // Opens the pack at path, closing any open one first. True when open.
    static bool Init(const char* path);
    // The entry's content (names compared ignoring ASCII case, '\\' read as
    // '/'), or empty when there is no pack, no such entry or bad data.
    static std::unique_ptr<IData> LoadData(const char* name);
    // Closes the pack.
    static void Done();
    // Names the open pack's file as it was when opened (path, device, inode,
    // size, a digest of its directory), "" while none is open: the same file
    // opened again has the same identity, another file or a changed one
    // another.
    static const std::string& Identity();
    // What names an entry of the open pack in the process's caches: the
    // pack's identity and the entry name as looked up (ASCII case folded,
    // '\\' read as '/').
    static std::string EntryKey(const char* name);

    static unzFile m_Zip;  // null while no pack is open

private:
    static IData* _LoadFromPack(const char* name);
};
