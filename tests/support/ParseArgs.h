// The program's command line parsed from a list of arguments, as main gets
// it: "kestrune" first, then the arguments.
#pragma once

#include "app/Options.h"

#include <initializer_list>
#include <string>
#include <vector>

inline EParseResult Parse(std::initializer_list<const char*> args, SOptions& options, std::string& error)
{
    std::vector<std::string> strings = {"kestrune"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(strings.size()), argv.data(), options, error);
}
