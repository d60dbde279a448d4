// The Wayland host engine: with the registry's globals (WaylandRegistry.cpp)
// it follows the outputs as they come and go, makes one surface and view per
// output (full screen) or one window, starts the views, draws each one when the
// compositor asks for its next frame (wl_surface.frame) and its interval has
// passed, and stops them on input, on closing, or on SIGTERM, SIGINT or
// SIGHUP. A surface the compositor does not show gets no frame callbacks and
// so costs no drawing at all. On battery the interval lengthens.
//
// Started on a locker's socket with SWAYLOCK_PLUGIN_OUTPUT_NAME (one process
// per output), it draws a background on that output only and leaves input to
// the locker. This file connects, checks that the compositor offers what the
// mode needs and runs the engine (WaylandHostEngine.h).
#include "platform/wayland/WaylandHost.h"

#include "platform/wayland/WaylandBackend.h"
#include "platform/wayland/WaylandHostEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The connection stays open until the process ends, as the X11 one does:
// EGL's display, which is never terminated, refers to it.
wl_display* g_pDisplay = nullptr;
}  // namespace

CWaylandHost::CWaylandHost(wl_display* display, const SOptions& options)
    : m_pDisplay(display), m_Options(options), m_bFullscreen(options.m_nMode == kModeFullscreen)
{
    const char* locker = std::getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME");
    m_bLocker = locker && *locker;
    if (m_bLocker)
    {
        m_LockerOutput = locker;
        m_bFullscreen = true;
    }
    // KESTRUNE_WAYLAND_NO_LAYER_SHELL=1: full screen as on a compositor
    // without the layer shell (the tests' way to reach that path on one that has it).
    const char* noLayerShell = std::getenv("KESTRUNE_WAYLAND_NO_LAYER_SHELL");
    m_pRegistry.reset(new CWaylandRegistry(display, m_bFullscreen && !m_bLocker,
                                           noLayerShell && std::strcmp(noLayerShell, "1") == 0));
    if (m_bFullscreen)
        m_pRegistry->SetOutputGrace(kMotionGrace);
    sigemptyset(&m_LoopMask);
}

CWaylandHost::~CWaylandHost()
{
    while (!m_Views.empty())
        _DropView(m_Views.size() - 1);
}

bool CWaylandHost::Setup()
{
    if (!m_pRegistry->Bind())
    {
        std::fputs("kestrune: the Wayland compositor ended the connection at once\n", stderr);
        return false;
    }
    const SWaylandGlobals& globals = m_pRegistry->Globals();
    if (!globals.m_pCompositor)
    {
        std::fputs("kestrune: the Wayland display offers no wl_compositor\n", stderr);
        return false;
    }
    if (m_bFullscreen ? !globals.m_pLayerShell && !globals.m_pWmBase : !globals.m_pWmBase)
    {
        std::fputs(m_bFullscreen ? "kestrune: the Wayland compositor offers neither zwlr_layer_shell_v1 nor "
                                   "xdg_wm_base: nothing to draw full screen on\n"
                                 : "kestrune: the Wayland compositor offers no xdg_wm_base: no windows\n",
                   stderr);
        return false;
    }
    if (m_bLocker && !globals.m_pLayerShell)
    {
        std::fputs("kestrune: the locker's Wayland socket offers no zwlr_layer_shell_v1\n", stderr);
        return false;
    }
    if (m_bLocker)
    {
        bool any = false;
        for (const auto& o : m_pRegistry->Outputs())
            any |= _Wanted(*o);
        if (!any)
        {
            std::fprintf(stderr, "kestrune: the locker's Wayland socket has no output named '%s'\n",
                         m_LockerOutput.c_str());
            return false;
        }
    }
    if (!m_bFullscreen)
    {
        std::unique_ptr<SWaylandView> view(new SWaylandView);
        view->m_pSurface.reset(
            new CWaylandSurface(globals, kRoleWindow, nullptr, m_Options.m_nWidth, m_Options.m_nHeight));
        // A window of its own is where the user asked to see and hear the saver.
        view->m_bMain = true;
        m_Views.push_back(std::move(view));
    }
    else if (!m_Options.m_SoundOutput.empty())
    {
        bool found = false;
        for (const auto& o : m_pRegistry->Outputs())
            found |= o->m_Name == m_Options.m_SoundOutput;
        if (!found)
            std::fprintf(stderr, "kestrune: no output is named '%s' yet; until one is, no view plays sound\n",
                         m_Options.m_SoundOutput.c_str());
    }
    // Full-screen surfaces for the outputs there are; then their configures,
    // and black on every surface before EGL and the scenes take their time.
    _ChooseMain();
    _AddOutputSurfaces();
    if (wl_display_roundtrip(m_pDisplay) < 0)
        return false;
    _ShowBlack();
    std::string problem;
    if (!WaylandEglReady(m_pDisplay, &problem))
    {
        std::fprintf(stderr, "kestrune: no OpenGL on the Wayland display: %s\n", problem.c_str());
        return false;
    }
    return true;
}

int RunWayland(const SOptions& options)
{
    // WAYLAND_SOCKET (a connection handed over) first, then WAYLAND_DISPLAY.
    // An empty WAYLAND_SOCKET would read as descriptor 0.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    if (handed && !*handed)
        unsetenv("WAYLAND_SOCKET");
    g_pDisplay = wl_display_connect(nullptr);
    if (!g_pDisplay)
    {
        const char* socket = std::getenv("WAYLAND_SOCKET");
        const char* name = std::getenv("WAYLAND_DISPLAY");
        if (socket && *socket)
            std::fprintf(stderr, "kestrune: cannot use the Wayland connection WAYLAND_SOCKET=%s\n", socket);
        else
            std::fprintf(stderr, "kestrune: cannot connect to the Wayland display '%s'\n",
                         name && *name ? name : "wayland-0");
        return 1;
    }
    CWaylandHost host(g_pDisplay, options);
    if (!host.Setup())
        return 1;
    return host.Run();
}
