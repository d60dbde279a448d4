// CWaylandSurface: one wl_surface that a view draws on, with its role (a
// window, a fullscreen toplevel, or a layer-shell surface on one output), the
// size the compositor configured, the output scale it is drawn at and its
// frame callback.
#pragma once

#include "platform/wayland/WaylandClient.h"

#include <vector>

enum ESurfaceRole
{
    kRoleWindow,      // an xdg_toplevel of its own size, resizable
    kRoleFullscreen,  // an xdg_toplevel made full screen on its output (no layer shell)
    kRoleOverlay,     // a layer-shell surface above everything, with the keyboard
    kRoleBackground,  // a layer-shell surface at the bottom, without the keyboard (a locker's)
};

class CWaylandSurface
{
public:
    // width and height: the window's size, in surface coordinates; the
    // other roles take the output's. Nothing shows before the compositor's
    // configure and the first buffer.
    CWaylandSurface(const SWaylandGlobals& globals, ESurfaceRole role, SWaylandOutput* output, int width, int height);
    ~CWaylandSurface();
    CWaylandSurface(const CWaylandSurface&) = delete;
    CWaylandSurface& operator=(const CWaylandSurface&) = delete;

    wl_surface* Surface() const { return m_pSurface; }
    SWaylandOutput* Output() const { return m_pOutput; }
    ESurfaceRole Role() const { return m_nRole; }
    bool Configured() const { return m_bConfigured; }
    // The compositor took a layer surface away (its output went off).
    bool Closed() const { return m_bClosed; }
    // The user closed the toplevel.
    bool CloseRequested() const { return m_bCloseRequested; }

    // Puts a new size or scale into the surface's pending state (the buffer
    // scale, or the viewport's destination), so that it takes effect with
    // the next buffer; true when either changed since the last call.
    bool TakeChange();
    int Width() const { return m_nWidth; }  // surface coordinates
    int Height() const { return m_nHeight; }
    int BufferWidth() const { return m_nBufferWidth; }  // pixels
    int BufferHeight() const { return m_nBufferHeight; }
    double Scale() const { return m_nScale120 ? m_nScale120 / 120.0 : m_nScale; }

    // Maps the configured surface at once with a black buffer of its size,
    // before a view draws on it: the output goes dark and the surface takes
    // the keyboard while the scene still loads. True when it did so now;
    // false when it had before, is not configured or the compositor has no
    // wl_shm.
    bool ShowBlack();
    bool Shown() const { return m_bShown; }

    // Asks for wl_surface.frame; the request goes out with the next commit
    // (the buffer swap).
    void RequestFrame();
    bool FramePending() const { return m_pFrame != nullptr; }
    double FrameDoneTime() const { return m_dFrameDone; }

    // A removed output is no longer one the surface is on.
    void ForgetOutput(const SWaylandOutput* output);

private:
    static void _OnEnter(void* data, wl_surface*, wl_output* output);
    static void _OnLeave(void* data, wl_surface*, wl_output* output);
    static void _OnLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                                  uint32_t height);
    static void _OnLayerClosed(void* data, zwlr_layer_surface_v1*);
    static void _OnXdgConfigure(void* data, xdg_surface* surface, uint32_t serial);
    static void _OnToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*);
    static void _OnToplevelClose(void* data, xdg_toplevel*);
    static void _OnToplevelBounds(void* data, xdg_toplevel*, int32_t width, int32_t height);
    static void _OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
    static void _OnPreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale);
    static void _OnFrameDone(void* data, wl_callback* callback, uint32_t);
    static void _OnBlackReleased(void* data, wl_buffer* buffer);

    // The integer scale the surface is to be drawn at: the largest of the
    // outputs it is on, else its own output's.
    int _WantedScale() const;

    const SWaylandGlobals& m_Globals;
    ESurfaceRole m_nRole;
    SWaylandOutput* m_pOutput;
    wl_surface* m_pSurface = nullptr;
    zwlr_layer_surface_v1* m_pLayer = nullptr;
    xdg_surface* m_pXdgSurface = nullptr;
    xdg_toplevel* m_pToplevel = nullptr;
    wp_viewport* m_pViewport = nullptr;
    wp_fractional_scale_v1* m_pFraction = nullptr;
    wl_callback* m_pFrame = nullptr;
    wl_buffer* m_pBlack = nullptr;  // until the compositor releases it
    bool m_bShown = false;
    double m_dFrameDone = 0;
    std::vector<const SWaylandOutput*> m_Entered;

    bool m_bConfigured = false;
    bool m_bClosed = false;
    bool m_bCloseRequested = false;
    int m_nWidth;  // configured, surface coordinates
    int m_nHeight;
    int m_nPendingWidth = 0;  // a toplevel's configure before its xdg_surface.configure
    int m_nPendingHeight = 0;
    int m_nBoundsWidth = 0;  // xdg_toplevel.configure_bounds, 0 when not given
    int m_nBoundsHeight = 0;
    int m_nPreferred120 = 0;  // wp_fractional_scale_v1's scale in 120ths, 0 before it says

    // What TakeChange last applied.
    int m_nScale = 1;
    int m_nScale120 = 0;  // in 120ths with a fractional scale, else 0
    int m_nAppliedWidth = 0;
    int m_nAppliedHeight = 0;
    int m_nBufferWidth = 0;
    int m_nBufferHeight = 0;
};
