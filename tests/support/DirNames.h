// The names in a folder (without "." and ".."), in the order readdir gives
// them; none when it cannot be opened.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

inline std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = dir ? readdir(dir) : nullptr)
    {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (dir)
        closedir(dir);
    return names;
}

// A compositor's socket in its runtime folder: "wayland-1", not its
// "wayland-1.lock".
inline bool IsWaylandSocketName(const std::string& name)
{
    return name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos;
}
