// show_clock.cpp — show time in beats from the device's playback position.
#include "audio/show_clock.h"

namespace {

// 44100 × 60 ÷ 138 as the single-precision value it has always been stored as.
const double samplesPerBeat = 19173.912109375;

}  // namespace

float showTimeFromSamples(uint32_t samples) {
  float count = static_cast<float>(samples);
  return static_cast<float>(static_cast<double>(count) / samplesPerBeat);
}
