// The sound layer: free functions with plain C names over OpenAL. It owns
// the one device and context, loads each sound file of the pack once into a
// shared buffer, and gives every sound its own source, named by a handle:
// an index into snd::SourceArray, -1 for none. Every function ignores an
// invalid handle and then returns false.
#pragma once

#include <AL/al.h>
#include <cstdint>
#include <string>
#include <vector>

namespace snd
{
extern std::vector<ALuint> BufferArray;     // one buffer per distinct file name
extern std::vector<std::string> NameArray;  // file name of each buffer, same index
extern std::vector<ALuint> SourceArray;     // one source per sound; 0 once deleted
}  // namespace snd

extern "C" {
// Opens the default device with a muted listener. True when a context is current.
bool sndInit();
// Stops and deletes every source and buffer, closes the device.
void sndDone();
// A sound from pack file `name` (Ogg Vorbis when the name is longer than
// four characters and ends in "ogg" in any case, else WAV); positional when
// `positional` is non-zero, else attached to the listener. -1 on failure.
int sndCreate(const char* name, int positional);
// Deletes the handle's source; the handle stays taken and is invalid after.
bool sndDelete(int handle);
// Plays from the start, even when already playing.
bool sndPlay(int handle, bool loop);
bool sndStop(int handle);
bool sndIsPlaying(int handle);
// Positional sounds only.
bool sndSetPos(int handle, const float* pos);
bool sndSetMaxDistance(int handle, float distance);
// Non-positional sounds only: -1 full left, 0 ahead, +1 full right.
bool sndSetPan(int handle, float pan);
bool sndSetPitch(int handle, float pitch);
bool sndSetVolume(int handle, float gain);
// The listener's gain; always true.
bool sndSetMasterVolume(float gain);
// Position and orientation (three floats each for pos, at and up).
void sndSetListenerPos(const float* pos, const float* at, const float* up);
// Makes the layer's context current again; false when there is none.
bool sndMakeCurrentContext();
// True when the open device says it has been disconnected (ALC_EXT_disconnect:
// a sound card unplugged, a sound server gone). Its sources have stopped and
// nothing will play on it again; the layer waits for sndDone.
bool sndDeviceLost();
// Pauses the open device's mixing (ALC_SOFT_pause_device) or resumes it:
// while nothing of the saver can be seen, nothing is mixed either. False
// when no device is open or it cannot pause.
bool sndPause(bool pause);

// Offscreen sound (sound/Loopback.cpp): from the next sndInit on, mix into
// memory at `rate` frames per second, 16-bit stereo, instead of playing on
// the default device; 0 goes back to the default device.
void sndUseLoopback(int rate);
// The next `frames` stereo frames of the mix into out (2 * frames samples);
// silence and false when no loopback device is open.
bool sndRenderSamples(int16_t* out, int frames);
}
