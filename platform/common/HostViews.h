// What every mode of the kestrune program does with its views: make them,
// and, when KESTRUNE_DEBUG_VIEWS=1, tell on stderr how each one runs.
#pragma once

#include "host/KestruneScreenSaverView.h"
#include "platform/common/RunOptions.h"

#include <vector>

// A new, initialised view (the preview when the options say so), or null
// (after the view's own message) when it cannot be made.
KestruneScreenSaverView* MakeView(const SViewTarget& target, const SRect& frame, const SOptions& options);

bool DebugViews();
// One line per started view: where it draws, and whether it is the preview,
// the main display and the one that plays sound.
void ReportStartedView(int index, int screen, unsigned long window, const KestruneScreenSaverView& view);
void ReportStoppedView(int index, long frames);
// A view that stops drawing because nothing of it can be seen, or starts again.
void ReportViewShown(int index, bool shown, long frames);
// No view of the process can be seen any more (hidden), or one can again;
// paused: whether the sound device paused or resumed with it.
void ReportSoundPause(bool hidden, bool paused);
// The machine went on battery or back on mains: the tick's new interval.
void ReportPowerChange(bool onBattery, double interval);

// KESTRUNE_DEBUG_RESOURCES=SECONDS: the period of the resource report, 0
// when it is not asked for.
double DebugResourcesPeriod();
// One line on stderr: the process's resident memory (whole, anonymous, file
// and shared), the C library's heap, and each view's texture and buffer
// objects (each view's context is made current to count them) and share
// group (views with the same number draw from the same objects).
void ReportResources(double seconds, const std::vector<KestruneScreenSaverView*>& views);
