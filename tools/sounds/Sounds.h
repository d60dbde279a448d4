// The pterodactyls' sounds, synthesised: a wing beat, three screeches, two
// calls and a wind that loops without a click or an audible repeat. Written
// as canonical 8-bit mono PCM WAV files (44-byte header, unsigned samples).
#pragma once

#include <cstdint>
#include <vector>

namespace gen
{
const int SoundRate = 22050;

// Samples in [-1, 1] to a WAV file image; the peak is scaled to 0.9.
std::vector<uint8_t> EncodeWav8(const std::vector<double>& samples, int rate = SoundRate);

std::vector<double> SynthWingBeat(uint32_t seed);
std::vector<double> SynthScreech(int variant, uint32_t seed);  // variants 0..2
std::vector<double> SynthCall(int variant, uint32_t seed);     // variants 0..1
std::vector<double> SynthWind(uint32_t seed);
}
