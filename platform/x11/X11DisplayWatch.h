// The X server going away: one line, "kestrune: the display closed", and
// exit status 1, at whatever moment it happens. Xlib's I/O error handler
// covers every X call; while the program makes none for a while (a scene
// loading), the connection raises SIGIO when it closes.
#pragma once

typedef struct _XDisplay Display;

// Installs the I/O error handler and the SIGIO handler for the connection.
void WatchDisplay(Display* display);
// Whether the connection signals its closing (on while views start and
// load their scenes; off in the frame loop, which reads the connection
// every tick and must not have its sleep cut short by every event).
void SetDisplaySignals(bool on);
