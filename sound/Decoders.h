// Turning a whole sound file image in memory into one OpenAL buffer.
// Both expect the OpenAL context current and its error state clear. On any
// failure they return 0 and leave nothing behind (no buffer, no decoder, no
// allocation).
#pragma once

// PCM WAV with the canonical 44-byte header: "RIFF", "WAVEfmt ", a 16-byte
// format chunk and "data" straight after it; 8- or 16-bit, mono or stereo.
unsigned int CreateBufferFromWavFileImage(const char* image, unsigned int size);

// Ogg Vorbis, mono or stereo, decoded whole to 16-bit samples. Every link of
// a chained stream must have the format of the first.
unsigned int CreateBufferFromOggFileImage(const char* image, unsigned int size);
