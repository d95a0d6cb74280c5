// music_decoder.h — whole-stream decoding of Ogg Vorbis from memory into 16-bit samples.
#pragma once

#include <cstdint>

// The most samples (frames × channels) the decoded music may hold: an hour of stereo at
// 44100 Hz, 635 MB of 16-bit samples. A stream stated longer is refused before its audio is
// decoded.
const int64_t maxMusicSamples = int64_t{44100} * 60 * 60 * 2;

// What decodeMusic found beyond the samples.
struct MusicDecodeReport {
  const char* refusal = nullptr;  // why the stream was refused, as one clause; null when it decoded
  int logicalStreams = 0;         // in the whole file; only the first is played
  int sampleRate = 0;             // the played stream's own rate; the player plays at 44100 Hz whatever it is
};

// Decodes every frame of the file's first logical stream into a newly allocated buffer of
// interleaved samples in the stream's own channel order (the caller owns it; memFree releases
// it). Returns the number of sample frames, or −1 when the stream cannot be decoded (damaged,
// truncated, not Ogg Vorbis at all, or stated longer than maxSamples), −2 when the heap
// refuses the memory. Logical streams after the first, chained or multiplexed, are not played.
int decodeMusic(const uint8_t* bytes, int length, int* channels, int16_t** samples,
                MusicDecodeReport* report = nullptr, int64_t maxSamples = maxMusicSamples);
