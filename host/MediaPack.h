// Opening the media pack for the views: the places of the bundle in order
// (next to the program, then the installed data folder, or the one --pack
// named), the first that opens wins. A pack that exists but cannot be read
// or is no zip archive is named on stderr with the reason, once per process,
// and so is a pack from which the scene did not load.
#pragma once

#include <string>
#include <vector>

// Opens the process-wide pack; the path opened, "" when none.
std::string OpenMediaPack();
// The same over these places, in order.
std::string OpenMediaPack(const std::vector<std::string>& paths);

// One line on stderr (once per process) that the scene could not be loaded
// from the pack at path ("" when no pack is open, which OpenMediaPack told).
void ReportSceneNotLoaded(const std::string& path);

// Forgets what was reported, so that tests see each message again.
void ResetMediaPackReports();
