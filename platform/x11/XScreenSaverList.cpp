// Adding Kestrune to the programs list of ~/.xscreensaver. The file is a
// list of "key: value" resources; a value continues over the next line when
// its line ends in a backslash, and the programs list separates its entries
// with the two characters "\n". An entry is an optional "-" (disabled), an
// optional visual ("GL:"), an optional quoted name, then the command.
#include "platform/x11/XScreenSaverList.h"

#include "host/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const kProgramsEntry = "GL: kestrune --root";

namespace
{
// A settings file is tens of kilobytes; anything far larger is not one.
const size_t kMaxFileSize = 4 * 1024 * 1024;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Whether the line [begin, end) ends in an odd number of backslashes, that
// is, continues on the next line.
bool Continues(const std::string& text, size_t begin, size_t end)
{
    size_t backslashes = 0;
    while (end > begin && text[end - 1] == '\\')
    {
        ++backslashes;
        --end;
    }
    return backslashes % 2 == 1;
}

// The program name of one entry of the list ("" for an empty entry).
std::string ProgramOf(const std::string& entry)
{
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < entry.size() && (IsBlank(entry[at]) || entry[at] == '\n'))
            ++at;
    };
    skipBlanks();
    if (at < entry.size() && entry[at] == '-')
    {
        ++at;
        skipBlanks();
    }
    // A visual: a first word ending in a colon, before any quote.
    size_t word = at;
    while (word < entry.size() && !IsBlank(entry[word]) && entry[word] != '"' && entry[word] != ':')
        ++word;
    if (word < entry.size() && entry[word] == ':')
    {
        at = word + 1;
        skipBlanks();
    }
    if (at < entry.size() && entry[at] == '"')
    {
        const size_t close = entry.find('"', at + 1);
        at = close == std::string::npos ? entry.size() : close + 1;
        skipBlanks();
    }
    size_t end = at;
    while (end < entry.size() && !IsBlank(entry[end]) && entry[end] != '\n')
        ++end;
    const std::string command = entry.substr(at, end - at);
    return command.substr(command.rfind('/') == std::string::npos ? 0 : command.rfind('/') + 1);
}

// Whether the list value (its lines joined) names the kestrune program.
bool ListsKestrune(const std::string& value)
{
    size_t start = 0;
    for (;;)
    {
        const size_t end = value.find("\\n", start);
        if (ProgramOf(value.substr(start, end == std::string::npos ? std::string::npos : end - start)) ==
            "kestrune")
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 2;
    }
}

// The key of the resource whose first line is [begin, end): the word before
// the colon, or "" when the line has none.
std::string KeyOf(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    size_t key = begin;
    while (key < end && !IsBlank(text[key]) && text[key] != ':')
        ++key;
    size_t colon = key;
    while (colon < end && IsBlank(text[colon]))
        ++colon;
    return colon < end && text[colon] == ':' ? text.substr(begin, key - begin) : "";
}

// "selected:" is the index of the one program that "mode: one" runs, counted
// from 0 in the programs list (the user's entries, then the system's that the
// user's list lacks). An entry inserted first moves every program down one,
// so the index follows: a count of 0 or more gains one. Negative or
// unreadable values (none selected) stay as they are.
std::string ShiftSelected(const std::string& text)
{
    std::string out;
    bool continued = false;
    for (size_t begin = 0; begin < text.size();)
    {
        const size_t newline = text.find('\n', begin);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        std::string line = text.substr(begin, end - begin);
        if (!continued && KeyOf(text, begin, end) == "selected")
        {
            size_t digits = line.find(':') + 1;
            while (digits < line.size() && IsBlank(line[digits]))
                ++digits;
            size_t stop = digits;
            while (stop < line.size() && line[stop] >= '0' && line[stop] <= '9')
                ++stop;
            size_t trail = stop;
            while (trail < line.size() && IsBlank(line[trail]))
                ++trail;
            if (stop > digits && stop - digits < 10 && trail == line.size())
                line.replace(digits, stop - digits, std::to_string(std::stoul(line.substr(digits, stop - digits)) + 1));
        }
        continued = Continues(text, begin, end);
        out += line + (newline == std::string::npos ? "" : "\n");
        begin = end + 1;
    }
    return out;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}
}  // namespace

bool AddToProgramsList(const std::string& text, std::string& out)
{
    const std::string line = std::string("  ") + kProgramsEntry + " \\n\\\n";
    auto lineEnd = [&](size_t from) {
        const size_t end = text.find('\n', from);
        return end == std::string::npos ? text.size() : end;
    };
    // One resource a turn: its first line [begin, end), then the lines it
    // continues into.
    for (size_t begin = 0; begin < text.size();)
    {
        const size_t end = lineEnd(begin);
        size_t key = begin;
        while (key < end && IsBlank(text[key]))
            ++key;
        size_t colon = key + std::strlen("programs");
        while (colon < end && IsBlank(text[colon]))
            ++colon;
        const bool programs =
            text.compare(key, std::strlen("programs"), "programs") == 0 && colon < end && text[colon] == ':';

        std::string value;
        size_t from = colon + 1, lineBegin = begin, last = end;
        for (;;)
        {
            const bool more = Continues(text, lineBegin, last) && last < text.size();
            if (programs)
                value += text.substr(from, last - (more ? 1 : 0) - from) + "\n";
            if (!more)
                break;
            lineBegin = from = last + 1;
            last = lineEnd(lineBegin);
        }
        if (!programs)
        {
            begin = last + 1;
            continue;
        }
        if (ListsKestrune(value))
            return false;
        // XScreenSaver's own form puts nothing but a backslash on the key's
        // line: the entry becomes a line of its own after it. Otherwise the
        // value starts on the key's line and the entry goes in front of it.
        size_t rest = colon + 1;
        while (rest < end && IsBlank(text[rest]))
            ++rest;
        if (rest + 1 == end && text[rest] == '\\' && end < text.size())
            out = text.substr(0, end + 1) + line + text.substr(end + 1);
        else
            out = text.substr(0, colon + 1) + "\t\\\n" + line + "\t" + text.substr(colon + 1);
        out = ShiftSelected(out);
        return true;
    }
    const std::string ending = text.empty() || text.back() == '\n' ? "" : "\n";
    // Without a list of the user's, XScreenSaver's own list followed the
    // entry's place: the new list puts Kestrune in front of it.
    out = ShiftSelected(text) + ending + "programs:\t\\\n" + line + "\n";
    return true;
}

int RunRegister()
{
    const std::string home = HomeFolder();
    if (home.empty())
    {
        std::fputs("kestrune: no home folder (HOME is unset) for ~/.xscreensaver\n", stderr);
        return 1;
    }
    std::string path = home + "/.xscreensaver";
    // A link (a dotfile kept elsewhere) stays a link: its target is replaced.
    char resolved[PATH_MAX];
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved))
        path = resolved;

    std::string text;
    mode_t mode = 0;
    if (stat(path.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode) || !ReadSmallFile(path, kMaxFileSize, text) || text.find('\0') != std::string::npos)
        {
            std::fprintf(stderr, "kestrune: cannot read %s as XScreenSaver's settings (%s)\n", path.c_str(),
                         errno ? std::strerror(errno) : "not a text file");
            return 1;
        }
        mode = st.st_mode & 07777;
    }
    else if (errno == ENOENT)
    {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    else
    {
        std::fprintf(stderr, "kestrune: cannot read %s (%s)\n", path.c_str(), std::strerror(errno));
        return 1;
    }

    std::string updated;
    if (!AddToProgramsList(text, updated))
    {
        std::printf("kestrune: %s already lists Kestrune\n", path.c_str());
        return 0;
    }
    if (!ReplaceFile(path, updated, mode))
    {
        std::fprintf(stderr, "kestrune: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("kestrune: added \"%s\" to the programs of %s; xscreensaver-settings now offers Kestrune\n",
                kProgramsEntry, path.c_str());
    return 0;
}
