// Packs for the fuzz targets, kept in one in-memory file: the input as the
// whole archive, or as the one stored entry of an archive made here (for
// loaders that read their file from the pack by name).
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as the pack; false when CPackReader refuses them.
bool FuzzOpenArchive(const uint8_t* data, size_t size);
// Opens a pack whose only entry, name, holds the bytes (stored, encrypted).
bool FuzzOpenEntry(const char* name, const uint8_t* data, size_t size);
