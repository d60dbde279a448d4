// The registry's globals: bound as they appear, outputs followed as they
// come and go (with their name, position, mode and scale), seats made and
// dropped.
#include "platform/wayland/WaylandRegistry.h"

#include "core/Time.h"

#include <algorithm>
#include <cstring>

// Turns the compositor's registry events into the set of shells, outputs and seats that the host
// reads. Bind runs two round trips: _OnGlobal binds each wanted global as it is announced, and the
// output handlers then fill the record passed to them as listener data. A lost seat is dropped at
// once, while a lost output is only marked and lives until ReleaseOutput. Two pieces of state are
// kept here and copied to the seats, the time before which input does not count and whether a
// focus sync is pending, so that seats announced later get them too.
CWaylandRegistry::CWaylandRegistry(wl_display* display, bool hideCursor, bool ignoreLayerShell)
    : m_bHideCursor(hideCursor), m_bIgnoreLayerShell(ignoreLayerShell)
{
    m_Globals.m_pDisplay = display;
}

CWaylandRegistry::~CWaylandRegistry()
{
    // A sync still under way carries this object as its data, so it goes first.
    if (m_pSettle)
        wl_callback_destroy(m_pSettle);
    m_Seats.clear();
    for (auto& output : m_Outputs)
        if (wl_output_get_version(output->m_pOutput) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output->m_pOutput);
        else
            wl_output_destroy(output->m_pOutput);
    if (m_Globals.m_pShm)
        wl_shm_destroy(m_Globals.m_pShm);
    if (m_Globals.m_pFractionalScale)
        wp_fractional_scale_manager_v1_destroy(m_Globals.m_pFractionalScale);
    if (m_Globals.m_pViewporter)
        wp_viewporter_destroy(m_Globals.m_pViewporter);
    if (m_Globals.m_pLayerShell)
        zwlr_layer_shell_v1_destroy(m_Globals.m_pLayerShell);
    if (m_Globals.m_pWmBase)
        xdg_wm_base_destroy(m_Globals.m_pWmBase);
    if (m_Globals.m_pCompositor)
        wl_compositor_destroy(m_Globals.m_pCompositor);
    if (m_pRegistry)
        wl_registry_destroy(m_pRegistry);
    // The destroy requests above are only queued. The display is not closed here, so it has to
    // stay open until this destructor has run.
    wl_display_flush(m_Globals.m_pDisplay);
}

void CWaylandRegistry::_OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                             uint32_t version)
{
    // libwayland keeps the pointer to a listener table, not a copy, hence static.
    static const xdg_wm_base_listener wmBaseListener = {_OnPing};
    static const wl_output_listener outputListener = {_OnGeometry, _OnMode, _OnDone, _OnScale, _OnName,
                                                      _OnDescription};
    CWaylandRegistry* self = static_cast<CWaylandRegistry*>(data);
    SWaylandGlobals& g = self->m_Globals;
    // Binds at the lower of the two versions: an output offered at 3 is bound at 3, one offered at
    // 6 at 4. The highest version must match the listener tables, since an event without a handler
    // aborts the client; raise it only together with new handlers.
    auto bind = [&](const wl_interface* type, uint32_t highest) {
        return wl_registry_bind(registry, name, type, std::min(version, highest));
    };
    // The first global of a kind wins; a second one matches no branch and is left unbound.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !g.m_pCompositor)
        g.m_pCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !g.m_pShm)
        g.m_pShm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !g.m_pWmBase)
    {
        g.m_pWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 5));
        xdg_wm_base_add_listener(g.m_pWmBase, &wmBaseListener, self);
    }
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !g.m_pLayerShell &&
             !self->m_bIgnoreLayerShell)
        g.m_pLayerShell = static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4));
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !g.m_pViewporter)
        g.m_pViewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 && !g.m_pFractionalScale)
        g.m_pFractionalScale =
            static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0)
    {
        std::unique_ptr<SWaylandOutput> output(new SWaylandOutput);
        output->m_nGlobal = name;
        output->m_pOutput = static_cast<wl_output*>(bind(&wl_output_interface, 4));
        // Version 1 has no done event: what it said is all there is.
        output->m_bDone = version < WL_OUTPUT_DONE_SINCE_VERSION;
        // The record's address is the listener data and also what CWaylandSurface reads back from
        // the proxy. It is held by pointer, so it stays put when the vector grows.
        wl_output_add_listener(output->m_pOutput, &outputListener, output.get());
        self->m_Outputs.push_back(std::move(output));
        self->_OutputsChanged();
    }
    else if (std::strcmp(interface, wl_seat_interface.name) == 0)
    {
        self->m_Seats.emplace_back(
            new CWaylandSeat(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)), self->m_bHideCursor));
        self->m_Seats.back()->SetGlobal(name);
        // SetMotionGrace and _SetSettling reach only the seats that exist when they run, so a new
        // seat is given the current state here.
        self->m_Seats.back()->SetMotionGrace(self->m_dMotionFrom);
        self->m_Seats.back()->SetSettling(self->m_pSettle != nullptr);
    }
}

void CWaylandRegistry::_OnGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    CWaylandRegistry* self = static_cast<CWaylandRegistry*>(data);
    for (auto& output : self->m_Outputs)
        if (output->m_nGlobal == name)
        {
            // Surfaces may still hold this record's address, so nothing is freed yet.
            output->m_bGone = true;
            self->_OutputsChanged();
        }
    auto& seats = self->m_Seats;
    seats.erase(std::remove_if(seats.begin(), seats.end(),
                               [name](const std::unique_ptr<CWaylandSeat>& s) { return s->Global() == name; }),
                seats.end());
}

void CWaylandRegistry::_OnGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
                               const char*, int32_t)
{
    SWaylandOutput* output = static_cast<SWaylandOutput*>(data);
    output->m_nX = x;
    output->m_nY = y;
}

void CWaylandRegistry::_OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    SWaylandOutput* output = static_cast<SWaylandOutput*>(data);
    // The compositor may list other modes too. The size is in pixels, before scaling: 3840x2160 at
    // scale 2 makes a full-screen surface of 1920x1080.
    if (flags & WL_OUTPUT_MODE_CURRENT)
    {
        output->m_nModeWidth = width;
        output->m_nModeHeight = height;
    }
}

// An output whose surface the compositor closed gets another one when the
// output changes.
void CWaylandRegistry::_OnDone(void* data, wl_output*)
{
    SWaylandOutput* output = static_cast<SWaylandOutput*>(data);
    // Stays set from here on; later events write straight into the record without clearing it.
    output->m_bDone = true;
    output->m_bClosed = false;
}

void CWaylandRegistry::_OnScale(void* data, wl_output*, int32_t factor)
{
    static_cast<SWaylandOutput*>(data)->m_nScale = factor > 0 ? factor : 1;
}

void CWaylandRegistry::_OnName(void* data, wl_output*, const char* name)
{
    static_cast<SWaylandOutput*>(data)->m_Name = name ? name : "";
}

bool CWaylandRegistry::Bind()
{
    static const wl_registry_listener registryListener = {_OnGlobal, _OnGlobalRemove};
    m_pRegistry = wl_display_get_registry(m_Globals.m_pDisplay);
    // Has to come before the first round trip, which delivers the announcements. True means only
    // that the connection held: the caller checks Globals() for what was found.
    wl_registry_add_listener(m_pRegistry, &registryListener, this);
    // The globals, then what the outputs and seats say about themselves.
    return wl_display_roundtrip(m_Globals.m_pDisplay) >= 0 && wl_display_roundtrip(m_Globals.m_pDisplay) >= 0;
}

void CWaylandRegistry::ReleaseOutput(const SWaylandOutput* output)
{
    for (size_t i = 0; i < m_Outputs.size(); ++i)
        if (m_Outputs[i].get() == output)
        {
            if (wl_output_get_version(output->m_pOutput) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(output->m_pOutput);
            else
                wl_output_destroy(output->m_pOutput);
            // Frees the record, so surfaces must have been told to ForgetOutput first.
            m_Outputs.erase(m_Outputs.begin() + static_cast<long>(i));
            return;
        }
}

void CWaylandRegistry::SetMotionGrace(double until)
{
    m_dMotionFrom = until;
    for (auto& seat : m_Seats)
        seat->SetMotionGrace(until);
}

void CWaylandRegistry::SettleFocus()
{
    static const wl_callback_listener listener = {_OnSettled};
    // Dropping an unanswered sync keeps its answer from ending the newer wait early.
    if (m_pSettle)
        wl_callback_destroy(m_pSettle);
    m_pSettle = wl_display_sync(m_Globals.m_pDisplay);
    wl_callback_add_listener(m_pSettle, &listener, this);
    _SetSettling(true);
}

void CWaylandRegistry::_OnSettled(void* data, wl_callback* callback, uint32_t)
{
    CWaylandRegistry* self = static_cast<CWaylandRegistry*>(data);
    wl_callback_destroy(callback);
    // Cleared so that neither SettleFocus nor the destructor destroys the callback again.
    self->m_pSettle = nullptr;
    self->_SetSettling(false);
}

void CWaylandRegistry::_SetSettling(bool settling)
{
    for (auto& seat : m_Seats)
        seat->SetSettling(settling);
}

// A new or lost output makes the compositor move the keyboard and the pointer
// (to the new output's workspace, or off the lost one), and it says so in
// the same batch of events: the grace has to start here, before the host
// looks at the outputs.
void CWaylandRegistry::_OutputsChanged()
{
    // Only ever extends the grace: at time 100 with 2 seconds, an end of 101 becomes 102, but 103
    // stays. With no output grace set, nothing changes.
    if (m_dOutputGrace > 0)
        SetMotionGrace(std::max(m_dMotionFrom, MonotonicTime() + m_dOutputGrace));
}
