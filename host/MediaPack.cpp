// Choosing, opening and reporting on the media pack.
#include "host/MediaPack.h"

#include "host/Bundle.h"
#include "resources/PackReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Tries the given places in order and stops at the first file that CPackReader::Init accepts; the
// caller gets only its path. The first place that fails is remembered, and the outcome is then
// told on stderr in one of three ways: another pack is used, the one found cannot be read, or
// there is none. These two flags hold each kind of report to one per process, however many views
// ask, until ResetMediaPackReports clears them.
bool g_bPackReported = false;
bool g_bSceneReported = false;

// Why the file cannot serve as a pack, "" when it opens.
std::string TryOpen(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::strerror(errno);
    char first[4] = {};
    const ssize_t n = read(fd, first, sizeof(first));
    // errno is saved here because close may overwrite it.
    const int readError = n < 0 ? errno : 0;
    close(fd);
    if (readError)
        return std::strerror(readError);
    // Init decides; the first bytes only choose the wording. A file of 3 bytes is "not a zip
    // archive", one that starts with PK but is refused is "damaged".
    if (!CPackReader::Init(path.c_str()))
        return n < 4 || std::memcmp(first, "PK", 2) != 0 ? "not a zip archive" : "a damaged zip archive";
    return std::string();
}
}  // namespace

std::string OpenMediaPack()
{
    return OpenMediaPack(CBundle::mainBundle().searchedPathsForResource("media", "dat"));
}

std::string OpenMediaPack(const std::vector<std::string>& paths)
{
    std::string failed, reason, opened;
    for (const std::string& path : paths)
    {
        // A lone path is tried even when missing, so that its message carries the system's reason.
        if (access(path.c_str(), F_OK) != 0 && paths.size() > 1)
            continue;  // not there is normal for all but one of the places
        std::string why = TryOpen(path);
        if (why.empty())
        {
            opened = path;
            break;
        }
        // Only the first failure is named, as the place that was meant to win.
        if (failed.empty())
        {
            failed = path;
            reason = why;
        }
    }
    if (opened.empty())
        CPackReader::Done();
    if (g_bPackReported || (failed.empty() && !opened.empty()))
        return opened;
    g_bPackReported = true;
    if (!opened.empty())
        std::fprintf(stderr, "kestrune: cannot read the media pack %s (%s); using %s\n", failed.c_str(),
                     reason.c_str(), opened.c_str());
    else if (!failed.empty())
        std::fprintf(stderr, "kestrune: cannot read the media pack %s (%s); showing the error picture\n",
                     failed.c_str(), reason.c_str());
    else
    {
        std::string places;
        for (const std::string& path : paths)
            places += (places.empty() ? "" : " or ") + path;
        std::fprintf(stderr, "kestrune: no media pack at %s; showing the error picture\n", places.c_str());
    }
    return opened;
}

void ReportSceneNotLoaded(const std::string& path)
{
    if (g_bSceneReported || path.empty())
        return;
    g_bSceneReported = true;
    std::fprintf(stderr,
                 "kestrune: the scene could not be loaded from the media pack %s (an entry is missing or "
                 "damaged); showing the error picture\n",
                 path.c_str());
}

void ResetMediaPackReports()
{
    g_bPackReported = false;
    g_bSceneReported = false;
}
