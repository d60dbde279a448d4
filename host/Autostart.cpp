// The autostart entry of the idle daemon.
#include "host/Autostart.h"

#include "host/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
// A path as a desktop entry's Exec argument: quoted when it holds anything
// but plain characters, with the characters that quoting reserves escaped.
std::string ExecArgument(const std::string& path)
{
    if (path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+") ==
        std::string::npos)
        return path;
    std::string quoted = "\"";
    for (char c : path)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A percent sign starts a field code in Exec, so a literal one is doubled. The path
        // /opt/my $x/100% comes out as "/opt/my \$x/100%%", with the quotes.
        quoted += c == '%' ? std::string("%%") : std::string(1, c);
    }
    return quoted + "\"";
}
}  // namespace

std::string AutostartPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute XDG_CONFIG_HOME counts; a relative or empty one falls back to HOME, and
    // without HOME to ./.config.
    if (config && config[0] == '/')
        base = config;
    else
    {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/autostart/kestrune-daemon.desktop";
}

std::string RunningProgram()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink writes no terminating null, so the string is built from the returned length. On
    // failure the bare name is left for a search of PATH.
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("kestrune");
}

bool AutostartEnabled()
{
    // Only the file's presence counts. Its contents aren't read, so an entry for another program
    // path also reads as enabled.
    return access(AutostartPath().c_str(), F_OK) == 0;
}

// Only the program path varies, and it goes through ExecArgument, so a path with spaces remains
// one argument.
std::string AutostartEntry(const std::string& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kestrune idle saver\n"
           "Comment=Runs the Kestrune screen saver when the computer is idle\n"
           "Exec=" +
           ExecArgument(program) +
           " --daemon\n"
           "Icon=preferences-desktop-screensaver\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Turning it on rewrites the entry even when one exists, which brings the program path up to date.
// Both directions can be repeated without an error.
bool SetAutostart(bool on, const std::string& program, std::string& error)
{
    const std::string path = AutostartPath();
    if (on)
    {
        // The folders come first, since ReplaceFile creates its temporary file beside the target.
        // Either failure leaves its reason in errno for the message.
        if (MakeParentFolders(path) && ReplaceFile(path, AutostartEntry(program), 0644))
            return true;
        error = "cannot write " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    // An entry that is already gone is what the caller wanted, so ENOENT counts as success.
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = "cannot remove " + path + " (" + std::strerror(errno) + ")";
    return false;
}
