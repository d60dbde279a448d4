// Audio for tests: every test process points OpenAL Soft at its wave-file
// backend, writing into a temporary folder of its own, so a device exists
// without sound hardware and what played can be read back. With
// KESTRUNE_TEST_NO_AUDIO set, the process gets no usable driver instead.
#pragma once

#include "support/FileBytes.h"
#include "support/WavImage.h"
#include "support/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The wave file that OpenAL Soft writes while a device is open.
std::string WaveOutPath();
// Whether this process runs without any audio device.
bool NoAudioDevice();

// Reads the 16-bit PCM that the backend wrote; false if there is none.
bool ReadWaveOut(SWaveOut* out);

// The Ogg Vorbis fixture of that name, made at build time.
std::string OggFixture(const char* name);
