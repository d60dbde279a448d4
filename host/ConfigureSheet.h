// The settings sheet as the view sees it: a table of operations on the
// sheet's window and controls, filled by a toolkit backend (GtkSheet.cpp,
// the only file that includes GTK). The view owns the sheet's values and
// logic; the backend only builds the controls and reports what the user does.
// The backend is a module of its own, loaded only by kestrune --configure,
// so that the saver itself starts without loading the toolkit.
#pragma once

#include <string>

struct SSheet;  // a backend's window with its controls; opaque here

// What the sheet's controls send, to the view that owns the sheet.
struct SSheetActions
{
    void* m_pOwner;
    void (*SoundCheck)(void* owner);  // the check box changed
    void (*ResetSheet)(void* owner);  // the Reset button
    void (*CloseSheet)(void* owner);  // the Close button, or the window closed
};

// One slider of the sheet, with its label and range.
struct SSheetSlider
{
    const char* m_pLabel;
    int m_nMin;
    int m_nMax;
    const char* m_pUnit;  // after the value ("min"), or ""
};

// What the sheet shows besides its values.
struct SSheetLabels
{
    const char* m_pTitle;               // the window's title
    const char* m_pCheckLabel;          // the check box
    const SSheetSlider* m_pSliders;     // in order; the first is the volume, which the check box governs
    int m_nSliders;
    // The second check box (with a mnemonic of its own, "_K"), shown just
    // above the slider of that index, whose minutes go with it.
    const char* m_pAutostartLabel;
    int m_nAutostartSlider;
    const char* m_pHint;                // a line under the controls
};

struct SSheetBackend
{
    const char* m_pName;
    // Opens the toolkit on the display (null: $DISPLAY); false when it cannot.
    bool (*Open)(const char* display);
    // Builds the sheet (hidden); null on failure.
    SSheet* (*Load)(const SSheetLabels& labels, const SSheetActions& actions);
    void (*Destroy)(SSheet* sheet);
    void (*SetVersion)(SSheet* sheet, const char* text);
    int (*State)(SSheet* sheet);  // the check box: 1 on, 0 off
    void (*SetState)(SSheet* sheet, int state);
    int (*IntValue)(SSheet* sheet, int slider);
    void (*SetIntValue)(SSheet* sheet, int slider, int value);
    void (*SetVolumeEnabled)(SSheet* sheet, bool enabled);  // the first slider and its label
    bool (*VolumeEnabled)(SSheet* sheet);
    int (*AutostartState)(SSheet* sheet);  // the second check box: 1 on, 0 off
    void (*SetAutostartState)(SSheet* sheet, int state);
    // Shows the sheet and handles its events until EndSheet.
    void (*Run)(SSheet* sheet);
    void (*EndSheet)(SSheet* sheet);
};

// The module's one entry point, looked up by this name.
#define KESTRUNE_SHEET_ENTRY "KestruneSheetBackend"
extern "C" typedef const SSheetBackend* (*PSheetEntry)();

// Loads the sheet module (next to the program, then in the installed module
// folder); null, with the reason in error, when it cannot.
const SSheetBackend* LoadSheetBackend(std::string& error);
