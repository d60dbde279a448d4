// Loading one of the program's own modules (the settings sheet's toolkit, the
// daemon's D-Bus sources) with dlopen, so that the saver itself starts
// without their libraries.
#pragma once

#include <string>

// The module file's entry function, looked up beside the program and in the
// installed module folders; null with error set when the module is missing,
// does not load or lacks the entry. A loaded module stays for the process.
void* LoadModuleEntry(const char* fileName, const char* entryName, const char* what, std::string& error);
