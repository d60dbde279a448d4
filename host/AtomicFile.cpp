// Reading a small file whole; replacing one through a renamed temporary.
#include "host/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// write may take only part of the data. If 4096 of 10000 bytes go out, the next turn continues at
// offset 4096. An interrupted call is repeated, and a return of 0 counts as failure so the loop
// can't run forever.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool ReadSmallFile(const std::string& path, size_t maxSize, std::string& text)
{
    text.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        text.append(buffer, n);
        // Checked after each chunk, so memory stays within maxSize plus one buffer. With maxSize
        // 5000 a large file fails at the second chunk, at 8192 bytes. On failure text keeps what
        // was read so far.
        if (text.size() > maxSize)
        {
            ok = false;
            errno = EFBIG;
            break;
        }
    }
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok;
}

bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode)
{
    // In the same folder as path, because rename can't cross file systems. mkstemp replaces the
    // six X's in place, so temp then holds the real name.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0)
        return false;
    // mkstemp creates the file for its owner only, hence fchmod. The fsync must come before the
    // rename, or a crash could leave the new name on unwritten data.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int error = errno;
    ok = (close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        // Saved because unlink can overwrite errno, which callers read for the reason.
        const int failed = errno ? errno : error;
        unlink(temp.c_str());
        errno = failed;
        return false;
    }
    // Make the rename itself durable.
    const size_t slash = path.rfind('/');
    // "a" gives ".", "/a" gives "/" and "/x/y" gives "/x". A failure from here on isn't reported,
    // as the file is already replaced.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool MakeParentFolders(const std::string& path)
{
    // Starts at 1 to skip the root's slash. "/a/b/c" makes "/a", then "/a/b". A folder that exists
    // is no failure.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}
