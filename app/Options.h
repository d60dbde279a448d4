// The command line of the kestrune program: XScreenSaver's conventions
// (-root, -window-id and the options every hack takes) plus a window mode,
// full screen, offscreen rendering and the settings sheet. Options may start
// with one dash or two.
#pragma once

#include "platform/common/RunOptions.h"

#include <string>
#include <vector>

enum EParseResult
{
    kParseRun,
    kParseHelp,
    kParseVersion,
    kParseError,  // the message is in error
};

EParseResult ParseOptions(int argc, char* argv[], SOptions& options, std::string& error);

// --help's text; packPaths are the places where the pack was looked for.
std::string UsageText(const std::vector<std::string>& packPaths);
