// Small files read whole and replaced whole: a temporary file beside the
// old one, written, flushed to disk and renamed over it, so that a process
// killed midway leaves the old file or the new one, never a mix.
#pragma once

#include <string>
#include <sys/types.h>

// The file's bytes; false when it cannot be read or holds more than
// maxSize bytes.
bool ReadSmallFile(const std::string& path, size_t maxSize, std::string& text);

// Replaces (or creates) path with text, with the permission bits mode.
// False, and the old file untouched, when any step fails; errno then says
// why.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode);

// Makes every missing folder of path (not its last component), mode 0700.
bool MakeParentFolders(const std::string& path);
