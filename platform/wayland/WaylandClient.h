// What the Wayland host's files share: the compositor's globals that the
// host binds and the outputs it knows. Only the Wayland files of host/
// include this header (and through it the protocols' generated headers).
#pragma once

#include "core/Time.h"  // MonotonicTime, the host's clock for pacing and grace periods

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"
// The layer shell names an argument "namespace", a keyword of C++.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

#include <wayland-client.h>

#include <cstdint>
#include <string>

struct SWaylandOutput
{
    uint32_t m_nGlobal = 0;  // the registry's name of the global
    wl_output* m_pOutput = nullptr;
    std::string m_Name;      // "HDMI-A-1"; "" from compositors older than wl_output 4
    int m_nScale = 1;        // wl_output.scale
    int m_nX = 0;            // the position in the compositor's layout (wl_output.geometry)
    int m_nY = 0;
    int m_nModeWidth = 0;    // the current mode, in pixels
    int m_nModeHeight = 0;
    bool m_bDone = false;    // the first wl_output.done came: the values above are known
    bool m_bGone = false;    // the global was removed; the record waits for the host's next update
    bool m_bClosed = false;  // the compositor closed our surface on it (until the output changes)
};

// The globals bound from the registry; null where the compositor has none.
struct SWaylandGlobals
{
    wl_display* m_pDisplay = nullptr;
    wl_compositor* m_pCompositor = nullptr;
    wl_shm* m_pShm = nullptr;
    xdg_wm_base* m_pWmBase = nullptr;
    zwlr_layer_shell_v1* m_pLayerShell = nullptr;
    wp_viewporter* m_pViewporter = nullptr;
    wp_fractional_scale_manager_v1* m_pFractionalScale = nullptr;
};
