// `kestrune --register`: Kestrune joins the programs list of the user's own
// XScreenSaver settings, ~/.xscreensaver, so that xscreensaver-settings
// offers it. The system's list belongs to XScreenSaver's packages; the
// user's file is the user's, and XScreenSaver merges the system's programs
// into it, so a file that lists only Kestrune still offers every hack.
#pragma once

#include <string>

// The entry added, as XScreenSaver's own list writes its GL hacks.
extern const char* const kProgramsEntry;

// The settings text with the entry first in its "programs:" resource (or a
// new resource at the end when there is none). "selected:", the index of the
// program that "mode: one" runs, gains one so that it names the same program;
// the rest of the text is kept byte for byte. False, and out untouched, when the list already names the
// kestrune program (enabled or not).
bool AddToProgramsList(const std::string& text, std::string& out);

// The command: messages on stdout or stderr; the exit status.
int RunRegister();
