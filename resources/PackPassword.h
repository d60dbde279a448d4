// The pack password, fixed at build time (CMake cache variable
// KESTRUNE_PACK_PASSWORD). Only the pack reader and the pack generator call
// this; the value is never printed, logged or written out.
#pragma once

const char* PackPassword();
