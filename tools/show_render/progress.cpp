// progress.cpp — a bar that redraws itself on a terminal and prints plain lines into a log.
#include "tools/show_render/progress.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Prints rate-limited progress lines on standard error from a Progress the caller keeps.
// startProgress has to come first, since it sets the clock and total behind the rate, the time
// left and the throttle. showProgress drops calls that come too soon, while endProgress prints
// without that check and closes the line.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The range check also catches the -1 that printLine passes when there is no rate yet. Rounding
// comes before the split, so 3599.6 turns into 3600 and reads 1:00:00.
std::string clockText(double seconds) {
  if (seconds < 0 || seconds > 359999) return "--:--";
  long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

void printLine(Progress& progress, int64_t done, bool last) {
  double elapsed = secondsSince(progress.started);
  double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  double left = rate > 0 ? static_cast<double>(progress.total - done) / rate : -1;
  constexpr int barWidth = 30;
  // Whole-number division: 45 of 90 fills 15 places. A total of 0 skips the division and gives a
  // full bar.
  int filled = progress.total > 0 ? static_cast<int>(barWidth * done / progress.total) : barWidth;
  std::string bar(static_cast<size_t>(filled), '#');
  // Pads with dots, and also cuts a bar that grew too long because done passed the total.
  bar.resize(barWidth, '.');
  char line[256];
  std::snprintf(line, sizeof line, "%s [%s] %lld/%lld %s  %.2f %s/s  %s %s", progress.what.c_str(),
                bar.c_str(), static_cast<long long>(done), static_cast<long long>(progress.total),
                progress.unit.c_str(), rate, progress.unit.c_str(),
                last ? clockText(elapsed).c_str() : clockText(left).c_str(), last ? "taken" : "left");
  if (progress.terminal) {
    // The escape after the text erases what a longer earlier line left behind.
    std::fprintf(stderr, "\r%s\033[K%s", line, last ? "\n" : "");
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
  std::fflush(stderr);
  progress.shown = true;
}

}  // namespace

void startProgress(Progress& progress, const std::string& what, const std::string& unit, int64_t total,
                   bool quiet) {
  progress.what = what;
  progress.unit = unit;
  progress.total = total;
  progress.quiet = quiet;
  progress.terminal = isatty(STDERR_FILENO) != 0;
  progress.started = std::chrono::steady_clock::now();
  progress.lastShown = progress.started;
  progress.shown = false;
}

void showProgress(Progress& progress, int64_t done) {
  if (progress.quiet) return;
  auto now = std::chrono::steady_clock::now();
  double since = std::chrono::duration<double>(now - progress.lastShown).count();
  if (since < (progress.terminal ? 0.1 : 5.0)) return;
  progress.lastShown = now;
  printLine(progress, done, false);
}

void endProgress(Progress& progress, int64_t done) {
  if (progress.quiet) return;
  printLine(progress, done, true);
}
