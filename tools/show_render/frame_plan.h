// frame_plan.h — which frames a command renders, at which beats, and which of them are kept:
// show time comes from the frame number, never from a clock.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/show_clock.h"

struct PlannedFrame {
  int64_t number;      // frame of the range, or index of the still; settle frames count below it
  double beat;         // show time of the dispatch
  int32_t frameIndex;  // the frame counter during its dispatch
  bool kept;           // read back and written; settle frames are not
};

// Frame k of a range that starts at beat from: from + k x 2.3 / fps.
double rangeFrameBeat(double from, double fps, int64_t k);
// Frames of the range [from, to): its length at the frame rate, rounded to whole frames, as a
// double (any size) and as a count (INT64_MAX where the double is beyond it).
double rangeFrameSpan(double from, double to, double fps);
int64_t rangeFrameCount(double from, double to, double fps);

// Frames first .. end - 1 of a range, after settleFrames frames at the same step before first.
// Beats before the show's start are its start, as the player's clock holds at 0 before playing.
// The frame counter of frame k is settleFrames + k, so a slice dispatches every frame exactly as
// the whole range does.
std::vector<PlannedFrame> planRange(double from, double fps, int64_t first, int64_t end, int settleFrames);

// One still at beat, numbered number, after settleFrames frames at the frame step of fps that
// lead up to it; its frame counter is settleFrames, as for the first frame of a range.
std::vector<PlannedFrame> planStill(double beat, double fps, int settleFrames, int64_t number);
