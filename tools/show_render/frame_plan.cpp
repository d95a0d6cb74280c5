// frame_plan.cpp — frame numbers to beats for ranges, slices and stills.
#include "tools/show_render/frame_plan.h"

#include <cmath>
#include <cstdint>

namespace {

// Works out each beat directly from its frame number, so no rounding error builds up over a long
// run and a slice gets the same beats as the whole range. Settle frames go ahead of the kept ones,
// and beats below 0 are held at the start.
double notBeforeStart(double beat) { return beat < 0 ? 0 : beat; }

}  // namespace

double rangeFrameBeat(double from, double fps, int64_t k) {
  return from + static_cast<double>(k) * beatsPerSecond / fps;
}

double rangeFrameSpan(double from, double to, double fps) {
  // Written as a negation so that a NaN bound also gives 0 frames.
  if (!(to > from)) return 0;
  return std::round((to - from) / beatsPerSecond * fps);
}

int64_t rangeFrameCount(double from, double to, double fps) {
  double frames = rangeFrameSpan(from, to, fps);
  // Beyond what the 64-bit count holds, the conversion would be undefined.
  return frames < 9.0e18 ? static_cast<int64_t>(frames) : INT64_MAX;
}

std::vector<PlannedFrame> planRange(double from, double fps, int64_t first, int64_t end, int settleFrames) {
  std::vector<PlannedFrame> frames;
  if (end <= first) return frames;
  frames.reserve(static_cast<size_t>(end - first + settleFrames));
  // With first 0 and 8 settle frames, k runs from -8 with counters 0 to 7, and frame 0 gets
  // counter 8.
  for (int64_t k = first - settleFrames; k < end; ++k) {
    frames.push_back(PlannedFrame{k, notBeforeStart(rangeFrameBeat(from, fps, k)),
                                  static_cast<int32_t>(settleFrames + k), k >= first});
  }
  return frames;
}

std::vector<PlannedFrame> planStill(double beat, double fps, int settleFrames, int64_t number) {
  std::vector<PlannedFrame> frames;
  frames.reserve(static_cast<size_t>(settleFrames) + 1);
  // With 2 settle frames the beats are two steps before, one step before and the still's own, with
  // counters 0, 1 and 2.
  for (int j = settleFrames; j >= 0; --j) {
    double at = beat - static_cast<double>(j) * beatsPerSecond / fps;
    frames.push_back(
        PlannedFrame{number, notBeforeStart(at), static_cast<int32_t>(settleFrames - j), j == 0});
  }
  return frames;
}
