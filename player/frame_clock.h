// frame_clock.h — the player's frames timed: the render size each frame is drawn at, and the
// figures of the run that --stats prints.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/command_line.h"

// What a run of the player drew; a zero record has drawn nothing.
struct PlayFigures {
  uint32_t frames = 0;
  int32_t smallestWidth = 0, smallestHeight = 0;  // of the render sizes frames were drawn at
  int32_t largestWidth = 0, largestHeight = 0;
};

// Counts one frame drawn at width x height.
void countFrame(PlayFigures& figures, int32_t width, int32_t height);
// The line --stats prints, with its newline: "show: 812 frames in 96.4 s, 8.4 frames/s, render
// sizes 320x180-640x360" ("render size 1280x720" where every frame had one size).
void formatPlayFigures(const PlayFigures& figures, double seconds, char* line, size_t bytes);

// Just before the show's first frame: the render size is fixed at the options' size, or left
// to the time frames take; with --stats the figures are printed however the process ends.
void startFrameClock(const PlayerOptions& options);
// At the start of every frame: times the frame before it and sets the render size of this one.
void beginTimedFrame();
