// The host's own windows and the X error handler.
#pragma once

#include "platform/common/ScreenLayout.h"

#include <X11/Xlib.h>

// X errors (a window id that does not exist, a window that vanished) are
// noted instead of ending the process: the handler, and the last code noted.
int OnXError(Display*, XErrorEvent* event);
int LastXError();
void ClearXError();

// A window of ours with a visual the GL backend chose for the screen, 0 when
// there is none; colormap receives the window's new colormap.
Window MakeWindow(Display* display, int screen, const SMonitor& area, bool fullscreen, Colormap& colormap);
void HideCursor(Display* display, Window window);
// Waits (at most two seconds) until the server has mapped the window, so
// that the first frames are not drawn into nothing.
bool WaitMapped(Display* display, Window window);
// Mapped, and its ancestors too.
bool WindowViewable(Display* display, Window window);
