// The path of the kestrune program: it is built into the same folder as the
// test binaries.
#pragma once

#include <climits>
#include <string>
#include <unistd.h>

inline std::string KestruneProgram()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
    return exe.substr(0, exe.rfind('/') + 1) + "kestrune";
}
