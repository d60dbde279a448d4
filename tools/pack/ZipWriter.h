// Writes the pack: a plain zip archive (one disk, no Zip64) whose entries
// are all deflated and encrypted with traditional PKWARE encryption under
// one password. Minizip lays out the archive in raw mode; the deflating and
// the encryption are done here, with the same cipher the reader uses.
// Entries carry a fixed timestamp and deterministic encryption headers, so
// equal inputs give byte-identical archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SPackEntry
{
    std::string name;
    std::vector<uint8_t> data;
};

// Writes all entries in the given order. False (and no file left) on failure.
bool WritePackFile(const char* path, const std::vector<SPackEntry>& entries, const char* password);
