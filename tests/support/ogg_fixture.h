// ogg_fixture.h — Ogg Vorbis files made in memory for tests and fuzzing seeds, and the page
// surgery that turns them into damaged, chained or multiplexed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes interleaved float samples (−1 to 1) of the given channel count and rate into a
// whole Ogg Vorbis file with one logical stream of the given serial number. Empty when the
// encoder refuses the format.
std::vector<uint8_t> encodeVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                  uint32_t serial, float quality = 0.4f);

// A sine of the given frequency and amplitude per channel, interleaved, `frames` long.
std::vector<float> sineWaves(const std::vector<double>& frequencies, int rate, int frames, float amplitude);

// The pages of an Ogg file, each as its own bytes; a cut-short tail is left out.
std::vector<std::vector<uint8_t>> splitOggPages(const std::vector<uint8_t>& bytes);
// The pages back to back, every checksum rewritten.
std::vector<uint8_t> joinOggPages(const std::vector<std::vector<uint8_t>>& pages);
// Rewrites every whole page's checksum in place, so that damage inside a page reaches the
// decoder itself; stops at the first page that is cut short or does not start with "OggS".
void resealOggPages(uint8_t* bytes, size_t length);
