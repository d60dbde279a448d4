// GTK 3 backend of the settings sheet: a small window with the version, a
// check box, the sliders with their labels (the first is the volume), the
// check box of the idle daemon above its minutes, and the buttons Reset and
// Close. Closing the window counts as Close: there is
// no cancel.
#include "host/ConfigureSheet.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

// Builds the settings window and lets its owner read and set the controls through a table of
// functions. Open must succeed before Load creates the widgets; Run then blocks in GTK's main loop
// until EndSheet quits it, and Destroy frees everything. User actions go to the owner through
// m_Actions, and the close handlers leave the ending to EndSheet. The widget pointers are borrowed
// from the window's tree, so they are valid only until the window is destroyed.
struct SSheet
{
    GtkWidget* m_pWindow;
    GtkWidget* m_pVersion;
    GtkWidget* m_pCheck;
    // Null when the labels ask for no such check box; the accessors below allow for that.
    GtkWidget* m_pAutostart;
    // The three lists run in parallel: one index gives the label, track and value of the same
    // slider.
    std::vector<GtkWidget*> m_SliderLabels;
    std::vector<GtkWidget*> m_Sliders;
    std::vector<GtkWidget*> m_ValueLabels;  // beside each slider, of one width, so the tracks line up
    SSheetActions m_Actions;
    // True only while Run is inside gtk_main, so that EndSheet knows whether there is a loop to
    // quit.
    bool m_bRunning;
};

namespace
{
// GTK emits "toggled" for changes made by code too, so a SetState that changes the box also lands
// here.
void OnToggled(GtkToggleButton*, gpointer data)
{
    SSheet* s = static_cast<SSheet*>(data);
    s->m_Actions.SoundCheck(s->m_Actions.m_pOwner);
}

void OnReset(GtkButton*, gpointer data)
{
    SSheet* s = static_cast<SSheet*>(data);
    s->m_Actions.ResetSheet(s->m_Actions.m_pOwner);
}

void OnClose(GtkButton*, gpointer data)
{
    SSheet* s = static_cast<SSheet*>(data);
    s->m_Actions.CloseSheet(s->m_Actions.m_pOwner);
}

// Rounds to the nearest whole number by adding 0.5 and truncating: 41.7 becomes 42. With the unit
// "min" the label reads "42 min", and with an empty unit just "42".
void OnValueChanged(GtkRange* range, gpointer label)
{
    const char* unit = static_cast<const char*>(g_object_get_data(G_OBJECT(range), "kestrune-unit"));
    const std::string text = std::to_string(static_cast<int>(gtk_range_get_value(range) + 0.5)) +
                             (unit && *unit ? std::string(" ") + unit : std::string());
    gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    SSheet* s = static_cast<SSheet*>(data);
    s->m_Actions.CloseSheet(s->m_Actions.m_pOwner);
    // TRUE stops GTK's default handling, which would destroy the window while the sheet still
    // holds its widgets.
    return TRUE;  // the sheet ends through EndSheet
}

// DISPLAY has to be set before GTK initialises, as the display is opened then. A null or empty
// name keeps the environment's. Failure returns false instead of ending the process.
bool Open(const char* display)
{
    if (display && *display)
        setenv("DISPLAY", display, 1);
    return gtk_init_check(nullptr, nullptr) == TRUE;
}

SSheet* Load(const SSheetLabels& labels, const SSheetActions& actions)
{
    // The braces zero the pointers and the flag; m_pAutostart relies on this when no check box is
    // made.
    SSheet* s = new SSheet{};
    s->m_Actions = actions;
    s->m_pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(s->m_pWindow), labels.m_pTitle);
    gtk_window_set_resizable(GTK_WINDOW(s->m_pWindow), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(s->m_pWindow), 16);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_container_add(GTK_CONTAINER(s->m_pWindow), box);

    s->m_pVersion = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(s->m_pVersion), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), s->m_pVersion, FALSE, FALSE, 0);

    // Alt and the first letter reach each control: Alt+P, Alt+V, Alt+F,
    // Alt+S, Alt+R, Alt+C; the daemon's check box has its own, Alt+K.
    s->m_pCheck = gtk_check_button_new_with_mnemonic((std::string("_") + labels.m_pCheckLabel).c_str());
    gtk_box_pack_start(GTK_BOX(box), s->m_pCheck, FALSE, FALSE, 0);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    int row = 0;
    // row runs ahead of i once the check box takes a row. If it belongs to slider 2, sliders 0 and
    // 1 sit in rows 0 and 1, the box in row 2 and slider 2 in row 3.
    for (int i = 0; i < labels.m_nSliders; ++i, ++row)
    {
        const SSheetSlider& slider = labels.m_pSliders[i];
        if (i == labels.m_nAutostartSlider && labels.m_pAutostartLabel)
        {
            // This label is passed on as it is, so it must mark its own mnemonic, unlike the
            // others, which get "_" put in front.
            s->m_pAutostart = gtk_check_button_new_with_mnemonic(labels.m_pAutostartLabel);
            gtk_widget_set_margin_top(s->m_pAutostart, 6);
            gtk_grid_attach(GTK_GRID(grid), s->m_pAutostart, 0, row++, 3, 1);
        }
        GtkWidget* label = gtk_label_new_with_mnemonic((std::string("_") + slider.m_pLabel).c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
        GtkWidget* scale =
            gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, slider.m_nMin, slider.m_nMax, 1);
        gtk_scale_set_digits(GTK_SCALE(scale), 0);
        gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
        gtk_widget_set_size_request(scale, 220, -1);
        gtk_widget_set_hexpand(scale, TRUE);
        gtk_range_set_increments(GTK_RANGE(scale), 1, 10);
        // Only the pointer is stored, so the unit's text must outlive the scale. It is set before
        // the first OnValueChanged, which reads it.
        g_object_set_data(G_OBJECT(scale), "kestrune-unit", const_cast<char*>(slider.m_pUnit ? slider.m_pUnit : ""));
        // A label can't take the focus itself; this sends its mnemonic to the scale.
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), scale);
        GtkWidget* value = gtk_label_new("");
        gtk_label_set_width_chars(GTK_LABEL(value), 7);
        gtk_label_set_xalign(GTK_LABEL(value), 1.0f);
        g_signal_connect(scale, "value-changed", G_CALLBACK(OnValueChanged), value);
        // Called by hand because the signal comes only with a change: a slider left at its minimum
        // would otherwise show no value.
        OnValueChanged(GTK_RANGE(scale), value);
        gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), scale, 1, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), value, 2, row, 1, 1);
        s->m_SliderLabels.push_back(label);
        s->m_Sliders.push_back(scale);
        s->m_ValueLabels.push_back(value);
    }
    gtk_box_pack_start(GTK_BOX(box), grid, FALSE, FALSE, 0);

    GtkWidget* hint = gtk_label_new(labels.m_pHint);
    gtk_label_set_xalign(GTK_LABEL(hint), 0.0f);
    // Insensitive only to make the hint look dimmed.
    gtk_widget_set_sensitive(hint, FALSE);
    gtk_box_pack_start(GTK_BOX(box), hint, FALSE, FALSE, 0);

    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 8);
    GtkWidget* reset = gtk_button_new_with_mnemonic("_Reset");
    GtkWidget* close = gtk_button_new_with_mnemonic("_Close");
    gtk_container_add(GTK_CONTAINER(buttons), reset);
    gtk_container_add(GTK_CONTAINER(buttons), close);
    gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 0);

    g_signal_connect(s->m_pCheck, "toggled", G_CALLBACK(OnToggled), s);
    g_signal_connect(reset, "clicked", G_CALLBACK(OnReset), s);
    g_signal_connect(close, "clicked", G_CALLBACK(OnClose), s);
    g_signal_connect(s->m_pWindow, "delete-event", G_CALLBACK(OnDelete), s);
    // Shows the contents but not the window, which stays hidden until Run.
    gtk_widget_show_all(box);
    return s;
}

// Accepts null. The pending events are handled after the window is destroyed, so that it leaves
// the screen even though no main loop runs any more; s is freed last, as handlers may use it until
// then.
void Destroy(SSheet* s)
{
    if (!s)
        return;
    gtk_widget_destroy(s->m_pWindow);
    while (gtk_events_pending())
        gtk_main_iteration();
    delete s;
}

void SetVersion(SSheet* s, const char* text)
{
    gtk_label_set_text(GTK_LABEL(s->m_pVersion), text);
}

int State(SSheet* s)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(s->m_pCheck)) ? 1 : 0;
}

void SetState(SSheet* s, int state)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s->m_pCheck), state ? TRUE : FALSE);
}

// Rounds as the value label does, so the number returned is the one shown. An index outside the
// list throws std::out_of_range, a negative one too, since it turns into a huge size_t.
int IntValue(SSheet* s, int slider)
{
    return static_cast<int>(gtk_range_get_value(GTK_RANGE(s->m_Sliders.at(static_cast<size_t>(slider)))) + 0.5);
}

// GTK clamps the value to the slider's range, and the label follows through "value-changed".
void SetIntValue(SSheet* s, int slider, int value)
{
    gtk_range_set_value(GTK_RANGE(s->m_Sliders.at(static_cast<size_t>(slider))), value);
}

// Slider 0 is the volume, so the sheet needs at least one slider. Its label and value are greyed
// along with the track.
void SetVolumeEnabled(SSheet* s, bool enabled)
{
    for (GtkWidget* w : {s->m_Sliders.at(0), s->m_SliderLabels.at(0), s->m_ValueLabels.at(0)})
        gtk_widget_set_sensitive(w, enabled ? TRUE : FALSE);
}

bool VolumeEnabled(SSheet* s)
{
    return gtk_widget_get_sensitive(s->m_Sliders.at(0)) && gtk_widget_get_sensitive(s->m_SliderLabels.at(0));
}

int AutostartState(SSheet* s)
{
    // The && binds before the ?:, so a sheet without the check box answers 0.
    return s->m_pAutostart && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(s->m_pAutostart)) ? 1 : 0;
}

void SetAutostartState(SSheet* s, int state)
{
    if (s->m_pAutostart)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s->m_pAutostart), state ? TRUE : FALSE);
}

// Blocks until EndSheet is called from one of the handlers' actions or another callback of the
// loop.
void Run(SSheet* s)
{
    s->m_bRunning = true;
    gtk_widget_show(s->m_pWindow);
    gtk_main();
    s->m_bRunning = false;
}

void EndSheet(SSheet* s)
{
    gtk_widget_hide(s->m_pWindow);
    // gtk_main_quit is valid only inside a running main loop, so a sheet ended outside Run is just
    // hidden.
    if (s->m_bRunning)
        gtk_main_quit();
}

// Filled by position, so the order must match SSheetBackend; several entries share a signature,
// and swapping those would still compile.
const SSheetBackend g_GtkSheetBackend = {
    "gtk3",        Open,          Load,           Destroy,           SetVersion, State,   SetState, IntValue,
    SetIntValue,   SetVolumeEnabled, VolumeEnabled, AutostartState, SetAutostartState, Run, EndSheet,
};
}  // namespace

// C linkage and default visibility keep the name plain and exported, so it can be looked up in a
// shared module. The table is static and the caller must not free it.
extern "C" __attribute__((visibility("default"))) const SSheetBackend* KestruneSheetBackend()
{
    return &g_GtkSheetBackend;
}
