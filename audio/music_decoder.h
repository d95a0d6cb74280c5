// music_decoder.h — whole-stream decoding of Ogg Vorbis from memory into 16-bit samples.
#pragma once

#include <cstdint>

// Decodes every frame of the stream into a newly allocated buffer of interleaved samples
// (the caller owns it; memFree releases it). Returns the number of sample frames, or −1 when
// the stream cannot be decoded (damaged, truncated or not Ogg Vorbis at all), −2 when the
// heap refuses the memory. The stream's own sample rate is not reported: the player plays
// at 44100 Hz whatever it says.
int decodeMusic(const uint8_t* bytes, int length, int* channels, int16_t** samples);
