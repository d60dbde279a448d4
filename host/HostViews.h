// What every mode of the kestrune program does with its views: make them,
// and, when KESTRUNE_DEBUG_VIEWS=1, tell on stderr how each one runs.
#pragma once

#include "host/KestruneScreenSaverView.h"
#include "host/Options.h"

// A new, initialised view (the preview when the options say so), or null
// (after the view's own message) when it cannot be made.
KestruneScreenSaverView* MakeView(const SViewTarget& target, const SRect& frame, const SOptions& options);

bool DebugViews();
// One line per started view: where it draws, and whether it is the preview,
// the main display and the one that plays sound.
void ReportStartedView(int index, int screen, unsigned long window, const KestruneScreenSaverView& view);
void ReportStoppedView(int index, long frames);
