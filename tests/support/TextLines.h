// Reading a program's diagnostic output in tests: how often a text occurs,
// and the lines that match a pattern, in order.
#pragma once

#include <regex>
#include <string>
#include <vector>

inline int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The matches keep iterators into text, which must outlive them.
inline std::vector<std::smatch> Lines(const std::string& text, const std::regex& pattern)
{
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    return found;
}
