// frame_clock.cpp — frame times, the render size they choose, and the figures of the run.
#include "player/frame_clock.h"

#include <cstdio>

#include "core/fatal.h"
#include "passes/show_render_size.h"
#include "platform/platform.h"
#include "player/render_size_policy.h"
#include "shell/show_globals.h"

namespace {

bool adaptive = false;
RenderSizePolicy policy;
bool toldOfShrinking = false;
bool printsFigures = false;
PlayFigures figures;
uint64_t showStart = 0;       // platformMilliseconds as the show's first frame began
uint64_t lastFrameStart = 0;  // and as the frame before this one began

// Each step halves both sides: 1280x720 at step 1 is 640x360, a quarter of the pixels.
int32_t sideAtStep(int32_t windowSide, int32_t step) { return windowSide >> step; }

// Runs as the exit call, from within platformExitProcess.
void printFigures(int exitCode) {
  // A run stopped by a fault reports that fault, not its figures.
  if (exitCode != 0) return;
  char line[160];
  formatPlayFigures(figures, static_cast<double>(platformMilliseconds() - showStart) / 1000.0, line,
                    sizeof line);
  platformWriteError(line);
}

}  // namespace

// Sizes are ranked by area but kept as width and height pairs, so the figures name sizes that were
// really used. The area is 64-bit so that the product cannot overflow.
void countFrame(PlayFigures& f, int32_t width, int32_t height) {
  int64_t area = int64_t{width} * height;
  if (f.frames == 0 || area < int64_t{f.smallestWidth} * f.smallestHeight) {
    f.smallestWidth = width;
    f.smallestHeight = height;
  }
  if (f.frames == 0 || area > int64_t{f.largestWidth} * f.largestHeight) {
    f.largestWidth = width;
    f.largestHeight = height;
  }
  // Counted last, because zero frames is what makes the first size both smallest and largest
  // above.
  f.frames += 1;
}

void formatPlayFigures(const PlayFigures& f, double seconds, char* line, size_t bytes) {
  double perSecond = seconds > 0 ? f.frames / seconds : 0.0;
  int written = std::snprintf(line, bytes, "show: %u frame%s in %.1f s, %.1f frames/s", f.frames,
                              f.frames == 1 ? "" : "s", seconds, perSecond);
  // snprintf returns the length it wanted, so after a cut line this offset would point past the
  // buffer.
  if (written < 0 || static_cast<size_t>(written) >= bytes) return;
  char* rest = line + written;
  size_t left = bytes - static_cast<size_t>(written);
  if (f.frames == 0) {
    std::snprintf(rest, left, "\n");
  } else if (f.smallestWidth == f.largestWidth && f.smallestHeight == f.largestHeight) {
    std::snprintf(rest, left, ", render size %dx%d\n", f.largestWidth, f.largestHeight);
  } else {
    std::snprintf(rest, left, ", render sizes %dx%d-%dx%d\n", f.smallestWidth, f.smallestHeight,
                  f.largestWidth, f.largestHeight);
  }
}

void startFrameClock(const PlayerOptions& options) {
  // The width alone decides: the command line sets both sides or neither.
  adaptive = options.renderWidth == 0;
  setShowRenderSize(adaptive ? windowWidth : options.renderWidth,
                    adaptive ? windowHeight : options.renderHeight);
  printsFigures = options.stats;
  if (printsFigures) platformSetExitCall(printFigures);
  showStart = platformMilliseconds();
  // Zero means no frame has begun yet, so the first one is not measured.
  lastFrameStart = 0;
}

// Measures from one frame's start to the next, so the step chosen now answers the whole previous
// frame.
void beginTimedFrame() {
  uint64_t now = platformMilliseconds();
  if (adaptive && lastFrameStart != 0) {
    int32_t before = policy.step;
    int32_t step = nextRenderSizeStep(policy, static_cast<float>(now - lastFrameStart) / 1000.0f);
    if (step != before) {
      // A larger step is a smaller size. Only the first shrink is announced; growing back is
      // silent.
      if (step > before && !toldOfShrinking) {
        toldOfShrinking = true;
        showNotice(
            "frames take longer than 1/10 s at %dx%d: the scenes render smaller, down to %dx%d, scaled "
            "to the window (--render-size WxH fixes the size)",
            renderWidth, renderHeight, sideAtStep(windowWidth, renderSizeSteps - 1),
            sideAtStep(windowHeight, renderSizeSteps - 1));
      }
      // Set after the notice, which still names the size that was too slow, and before the count
      // below, which records the size this frame renders at.
      setShowRenderSize(sideAtStep(windowWidth, step), sideAtStep(windowHeight, step));
    }
  }
  lastFrameStart = now;
  if (printsFigures) countFrame(figures, renderWidth, renderHeight);
}
