// OpenAL stand-in for the fuzz build: buffers are names in a table, and
// alBufferData checks its arguments the way OpenAL Soft does and reads every
// sample byte, so a decoder that hands over a range outside its image is
// caught by AddressSanitizer.
#pragma once

#include <cstddef>

// Buffers generated and not yet deleted.
size_t FuzzAlLiveBuffers();
