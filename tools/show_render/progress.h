// progress.h — the progress line on standard error: frames done, frames per second, time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct Progress {
  std::string what;  // "rendering", "loading"
  std::string unit;  // what is counted: "frames", "steps"
  int64_t total = 0;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastShown;
  bool terminal = false;  // standard error is a terminal: redraw one line in place
  bool quiet = false;
  bool shown = false;
};

void startProgress(Progress& progress, const std::string& what, const std::string& unit, int64_t total,
                   bool quiet);
// Shows the line when it changed enough (at most ten times a second on a terminal, every five
// seconds otherwise), and always for the last frame.
void showProgress(Progress& progress, int64_t done);
// Ends the line with the totals.
void endProgress(Progress& progress, int64_t done);
