// Starting the idle daemon with the session: the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/kestrune-daemon.desktop (default ~/.config),
// which GNOME, KDE, Xfce and MATE run at login. The settings sheet turns it
// on and off.
#pragma once

#include <string>

std::string AutostartPath();
bool AutostartEnabled();
// This program's own path (/proc/self/exe).
std::string RunningProgram();
// The entry that runs "PROGRAM --daemon".
std::string AutostartEntry(const std::string& program);
// Writes the entry for the program (replacing the file whole) or removes
// it; false, with the reason in error, when that fails.
bool SetAutostart(bool on, const std::string& program, std::string& error);
