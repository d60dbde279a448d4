// The choice between the X11 and the Wayland host.
#include "app/HostChoice.h"

#include <cstdlib>

namespace
{
// A variable that is present but empty counts as unset.
bool Set(const char* value)
{
    return value && *value;
}
}  // namespace

EHostKind ChooseHost(const SOptions& options, const char* waylandDisplay, const char* waylandSocket,
                     const char* display, std::string& error)
{
    // These two modes override even an explicit Wayland option, so they are tested first.
    const bool x11Only = options.m_nMode == kModeRoot || options.m_nMode == kModeWindowId;
    if (!x11Only && options.m_bWayland)
        return kHostWayland;
    // A display named in the options selects X11 even when the Wayland variables are set.
    if (x11Only || !options.m_Display.empty())
    {
        if (options.m_Display.empty() && !Set(display))
        {
            error = "no X display: DISPLAY is not set (-root and -window-id draw on X11 only)";
            return kHostNone;
        }
        return kHostX11;
    }
    // Wayland is tested before DISPLAY, so it wins when both are set, as in a session running
    // XWayland.
    if (Set(waylandDisplay) || Set(waylandSocket))
        return kHostWayland;
    if (Set(display))
        return kHostX11;
    error = "no display: neither WAYLAND_DISPLAY nor DISPLAY is set (--render draws without one)";
    return kHostNone;
}

EHostKind ChooseHost(const SOptions& options, std::string& error)
{
    return ChooseHost(options, std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"), std::getenv("DISPLAY"),
                      error);
}
