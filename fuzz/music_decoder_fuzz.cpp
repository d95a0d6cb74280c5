// music_decoder_fuzz.cpp — the music decoder on any bytes; built twice, once taking the bytes
// as they come and once rewriting every page checksum after each mutation, so that damage
// inside pages reaches the decoder instead of the page check.
#include <cstddef>
#include <cstdint>

#include "audio/music_decoder.h"
#include "core/memory.h"

#ifdef FUZZ_RESEAL_PAGES
#include "tests/support/ogg_fixture.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  resealOggPages(data, size);
  return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(INT32_MAX)) return 0;
  int channels = 0;
  int16_t* samples = nullptr;
  MusicDecodeReport report;
  int frames = decodeMusic(data, static_cast<int>(size), &channels, &samples, &report);
  if (frames > 0) {
    // Every sample the decoder reports must be there to read.
    volatile int16_t last = samples[static_cast<size_t>(frames) * channels - 1];
    (void)last;
    if (channels < 1 || report.refusal) __builtin_trap();
  } else if (frames != -1 && frames != -2) {
    __builtin_trap();
  } else if (!report.refusal || samples) {
    __builtin_trap();  // a refusal names its reason and hands back nothing
  }
  memFree(samples);
  return 0;
}
