// show_clock_test.cpp — the conversion from device samples to show time in beats.
#include <gtest/gtest.h>

#include "audio/show_clock.h"

namespace {

struct ClockCase {
  uint32_t samples;
  float beats;  // float(float(samples) / 19173.912109375), worked out independently
};

// 2^24 + 1 is not a float: it becomes 2^24 before the division. 2^31 and above stay positive.
const ClockCase clockCases[] = {
    {0u, 0.0f},
    {19173u, 0.999952435f},  // the first beat falls between these two samples
    {19174u, 1.00000453f},
    {16777217u, 875.002258f},
    {2147483648u, 112000.289f},
    {4294967295u, 224000.578f},
};

TEST(ShowClock, ConvertsThroughSinglePrecision) {
  for (const ClockCase& c : clockCases) {
    EXPECT_EQ(showTimeFromSamples(c.samples), c.beats) << c.samples << " samples";
  }
}

TEST(ShowClock, StepsByTwoSamplesFromTwoToTheTwentyFour) {
  const uint32_t start = 1u << 24;
  EXPECT_EQ(showTimeFromSamples(start), showTimeFromSamples(start + 1));
  EXPECT_LT(showTimeFromSamples(start + 1), showTimeFromSamples(start + 2));
  // Below 2^24 every sample counts.
  EXPECT_LT(showTimeFromSamples(start - 2), showTimeFromSamples(start - 1));
}

TEST(ShowClock, OneBeatIs44100TimesSixtyOver138Samples) {
  // 138 beats take one minute of 44100-Hz samples.
  EXPECT_NEAR(showTimeFromSamples(44100u * 60u), 138.0f, 0.0001f);
}

}  // namespace
