// A view's surface on the compositor: its role, its configured size, the
// scale it is drawn at (wl_surface.set_buffer_scale from the outputs' scale,
// or wp_fractional_scale_v1 with a wp_viewport where the compositor has
// both) and its frame callback.
#include "platform/wayland/WaylandSurface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace
{
const char* const kAppId = "org.kestrune.Kestrune";

// The buffer size for a surface size at a scale in 120ths, rounded half
// away from zero as wp_fractional_scale_v1 asks.
int Scaled120(int size, int scale120)
{
    return (size * scale120 + 60) / 120;
}
}  // namespace

CWaylandSurface::CWaylandSurface(const SWaylandGlobals& globals, ESurfaceRole role, SWaylandOutput* output,
                                 int width, int height)
    : m_Globals(globals), m_nRole(role), m_pOutput(output), m_nWidth(width), m_nHeight(height)
{
    static const wl_surface_listener surfaceListener = {_OnEnter, _OnLeave};
    static const zwlr_layer_surface_v1_listener layerListener = {_OnLayerConfigure, _OnLayerClosed};
    static const xdg_surface_listener xdgListener = {_OnXdgConfigure};
    static const xdg_toplevel_listener toplevelListener = {_OnToplevelConfigure, _OnToplevelClose, _OnToplevelBounds,
                                                           _OnToplevelCapabilities};
    static const wp_fractional_scale_v1_listener fractionListener = {_OnPreferredScale};

    m_pSurface = wl_compositor_create_surface(globals.m_pCompositor);
    wl_surface_add_listener(m_pSurface, &surfaceListener, this);
    if (globals.m_pViewporter && globals.m_pFractionalScale)
    {
        m_pViewport = wp_viewporter_get_viewport(globals.m_pViewporter, m_pSurface);
        m_pFraction = wp_fractional_scale_manager_v1_get_fractional_scale(globals.m_pFractionalScale, m_pSurface);
        wp_fractional_scale_v1_add_listener(m_pFraction, &fractionListener, this);
    }
    if (role == kRoleOverlay || role == kRoleBackground)
    {
        const uint32_t layer =
            role == kRoleOverlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
        m_pLayer = zwlr_layer_shell_v1_get_layer_surface(globals.m_pLayerShell, m_pSurface,
                                                         output ? output->m_pOutput : nullptr, layer, "kestrune");
        zwlr_layer_surface_v1_add_listener(m_pLayer, &layerListener, this);
        zwlr_layer_surface_v1_set_anchor(m_pLayer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_size(m_pLayer, 0, 0);
        // Over panels and bars, not moved aside by their exclusive zones.
        zwlr_layer_surface_v1_set_exclusive_zone(m_pLayer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            m_pLayer, role == kRoleOverlay ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                           : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    }
    else
    {
        m_pXdgSurface = xdg_wm_base_get_xdg_surface(globals.m_pWmBase, m_pSurface);
        xdg_surface_add_listener(m_pXdgSurface, &xdgListener, this);
        m_pToplevel = xdg_surface_get_toplevel(m_pXdgSurface);
        xdg_toplevel_add_listener(m_pToplevel, &toplevelListener, this);
        xdg_toplevel_set_title(m_pToplevel, "Kestrune");
        xdg_toplevel_set_app_id(m_pToplevel, kAppId);
        if (role == kRoleFullscreen)
        {
            xdg_toplevel_set_fullscreen(m_pToplevel, output ? output->m_pOutput : nullptr);
            if (output && output->m_nModeWidth > 0 && output->m_nModeHeight > 0)
            {
                m_nWidth = output->m_nModeWidth / std::max(1, output->m_nScale);
                m_nHeight = output->m_nModeHeight / std::max(1, output->m_nScale);
            }
        }
    }
    // The first commit carries no buffer: it asks for the configure.
    wl_surface_commit(m_pSurface);
}

CWaylandSurface::~CWaylandSurface()
{
    if (m_pFrame)
        wl_callback_destroy(m_pFrame);
    if (m_pBlack)
        wl_buffer_destroy(m_pBlack);
    if (m_pFraction)
        wp_fractional_scale_v1_destroy(m_pFraction);
    if (m_pViewport)
        wp_viewport_destroy(m_pViewport);
    if (m_pLayer)
        zwlr_layer_surface_v1_destroy(m_pLayer);
    if (m_pToplevel)
        xdg_toplevel_destroy(m_pToplevel);
    if (m_pXdgSurface)
        xdg_surface_destroy(m_pXdgSurface);
    wl_surface_destroy(m_pSurface);
}

int CWaylandSurface::_WantedScale() const
{
    int scale = 0;
    for (const SWaylandOutput* output : m_Entered)
        scale = std::max(scale, output->m_nScale);
    if (!scale)
        scale = m_pOutput ? m_pOutput->m_nScale : 1;
    // wl_surface.set_buffer_scale came with version 3 of the compositor.
    if (wl_surface_get_version(m_pSurface) < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
        return 1;
    return std::min(std::max(scale, 1), 8);
}

bool CWaylandSurface::TakeChange()
{
    const int scale = m_pViewport ? 1 : _WantedScale();
    const int scale120 = m_pViewport ? (m_nPreferred120 ? m_nPreferred120 : _WantedScale() * 120) : 0;
    if (m_nWidth == m_nAppliedWidth && m_nHeight == m_nAppliedHeight && scale == m_nScale && scale120 == m_nScale120)
        return false;
    m_nScale = scale;
    m_nScale120 = scale120;
    m_nAppliedWidth = m_nWidth;
    m_nAppliedHeight = m_nHeight;
    m_nBufferWidth = scale120 ? std::max(1, Scaled120(m_nWidth, scale120)) : m_nWidth * scale;
    m_nBufferHeight = scale120 ? std::max(1, Scaled120(m_nHeight, scale120)) : m_nHeight * scale;
    if (m_pViewport)
        wp_viewport_set_destination(m_pViewport, m_nWidth, m_nHeight);
    else if (wl_surface_get_version(m_pSurface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
        wl_surface_set_buffer_scale(m_pSurface, scale);
    // Every pixel is drawn: the compositor need not draw what lies below.
    wl_region* opaque = wl_compositor_create_region(m_Globals.m_pCompositor);
    wl_region_add(opaque, 0, 0, m_nWidth, m_nHeight);
    wl_surface_set_opaque_region(m_pSurface, opaque);
    wl_region_destroy(opaque);
    return true;
}

bool CWaylandSurface::ShowBlack()
{
    if (m_bShown || !m_bConfigured || !m_Globals.m_pShm || m_nWidth <= 0 || m_nHeight <= 0)
        return false;
    // One pixel per surface coordinate at buffer scale 1: black needs no
    // more. A new file's pages read as zeros, which XRGB8888 shows as black.
    const int stride = m_nWidth * 4;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(m_nHeight);
    const int fd = memfd_create("kestrune-black", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0)
    {
        close(fd);
        return false;
    }
    static const wl_buffer_listener bufferListener = {_OnBlackReleased};
    wl_shm_pool* pool = wl_shm_create_pool(m_Globals.m_pShm, fd, static_cast<int32_t>(size));
    m_pBlack = wl_shm_pool_create_buffer(pool, 0, m_nWidth, m_nHeight, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(m_pBlack, &bufferListener, this);
    wl_surface_attach(m_pSurface, m_pBlack, 0, 0);
    wl_surface_damage(m_pSurface, 0, 0, m_nWidth, m_nHeight);
    wl_surface_commit(m_pSurface);
    m_bShown = true;
    return true;
}

void CWaylandSurface::_OnBlackReleased(void* data, wl_buffer* buffer)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    wl_buffer_destroy(buffer);
    if (self->m_pBlack == buffer)
        self->m_pBlack = nullptr;
}

void CWaylandSurface::RequestFrame()
{
    static const wl_callback_listener frameListener = {_OnFrameDone};
    if (m_pFrame)
        return;
    m_pFrame = wl_surface_frame(m_pSurface);
    wl_callback_add_listener(m_pFrame, &frameListener, this);
}

void CWaylandSurface::ForgetOutput(const SWaylandOutput* output)
{
    m_Entered.erase(std::remove(m_Entered.begin(), m_Entered.end(), output), m_Entered.end());
    if (m_pOutput == output)
        m_pOutput = nullptr;
}

void CWaylandSurface::_OnEnter(void* data, wl_surface*, wl_output* output)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    // The host keeps its record of every output as the proxy's user data;
    // outputs bound by others (EGL's) have none.
    const SWaylandOutput* record = output ? static_cast<const SWaylandOutput*>(wl_output_get_user_data(output)) : nullptr;
    if (record && std::find(self->m_Entered.begin(), self->m_Entered.end(), record) == self->m_Entered.end())
        self->m_Entered.push_back(record);
}

// Leaving an output changes the scale the surface is drawn at, not the
// output it was made for: a compositor may send leave and enter again when
// it reconfigures (gnome-shell does), and the surface still covers it.
void CWaylandSurface::_OnLeave(void* data, wl_surface*, wl_output* output)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    const SWaylandOutput* record = output ? static_cast<const SWaylandOutput*>(wl_output_get_user_data(output)) : nullptr;
    auto& entered = self->m_Entered;
    entered.erase(std::remove(entered.begin(), entered.end(), record), entered.end());
}

void CWaylandSurface::_OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                        uint32_t height)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    const SWaylandOutput* output = self->m_pOutput;
    const int scale = output ? std::max(1, output->m_nScale) : 1;
    // Anchored to all four edges, the surface is told the output's size;
    // should a compositor say 0, the output's mode gives it.
    self->m_nWidth = width ? static_cast<int>(width) : output && output->m_nModeWidth ? output->m_nModeWidth / scale : 640;
    self->m_nHeight =
        height ? static_cast<int>(height) : output && output->m_nModeHeight ? output->m_nModeHeight / scale : 480;
    self->m_bConfigured = true;
}

void CWaylandSurface::_OnLayerClosed(void* data, zwlr_layer_surface_v1*)
{
    static_cast<CWaylandSurface*>(data)->m_bClosed = true;
}

void CWaylandSurface::_OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    self->m_nPendingWidth = width;
    self->m_nPendingHeight = height;
}

void CWaylandSurface::_OnXdgConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    xdg_surface_ack_configure(surface, serial);
    // 0 leaves the size to the client: the window keeps its own, and starts
    // within the bounds the compositor gives (the work area's size).
    if (self->m_nPendingWidth > 0 && self->m_nPendingHeight > 0)
    {
        self->m_nWidth = self->m_nPendingWidth;
        self->m_nHeight = self->m_nPendingHeight;
    }
    else if (!self->m_bConfigured && self->m_nRole == kRoleWindow)
    {
        if (self->m_nBoundsWidth > 0)
            self->m_nWidth = std::min(self->m_nWidth, self->m_nBoundsWidth);
        if (self->m_nBoundsHeight > 0)
            self->m_nHeight = std::min(self->m_nHeight, self->m_nBoundsHeight);
    }
    if (self->m_nWidth <= 0 || self->m_nHeight <= 0)
    {
        self->m_nWidth = 640;
        self->m_nHeight = 480;
    }
    self->m_bConfigured = true;
}

void CWaylandSurface::_OnToplevelBounds(void* data, xdg_toplevel*, int32_t width, int32_t height)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    self->m_nBoundsWidth = width;
    self->m_nBoundsHeight = height;
}

void CWaylandSurface::_OnToplevelClose(void* data, xdg_toplevel*)
{
    static_cast<CWaylandSurface*>(data)->m_bCloseRequested = true;
}

void CWaylandSurface::_OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    static_cast<CWaylandSurface*>(data)->m_nPreferred120 = static_cast<int>(scale);
}

void CWaylandSurface::_OnFrameDone(void* data, wl_callback* callback, uint32_t)
{
    CWaylandSurface* self = static_cast<CWaylandSurface*>(data);
    wl_callback_destroy(callback);
    self->m_pFrame = nullptr;
    self->m_dFrameDone = MonotonicTime();
}
