// show_clock.h — show time in beats from the device's playback position.
#pragma once

#include <cstdint>

constexpr double beatsPerSecond = 138.0 / 60.0;  // the show's tempo: 2.3 beats a second

// 138 beats per minute of 44100-Hz samples: 19173.912 samples per beat. The count is made a
// float before the division, so from 2^24 samples on show time moves in steps of 2 samples.
float showTimeFromSamples(uint32_t samples);
