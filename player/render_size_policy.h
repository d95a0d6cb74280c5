// render_size_policy.h — how the player chooses its render size from the time its frames take:
// smaller while frames are slow, back up while they are cheap.
#pragma once

#include <cstdint>

// Steps of the render size: step n renders at the window's size divided by 2^n each way.
constexpr int32_t renderSizeSteps = 4;  // full, half, a quarter, an eighth
// A frame slower than this is too slow to show motion.
constexpr float slowFrameSeconds = 0.1f;
// A frame under this is cheap: twice the size each way has four times its pixels, and even at
// four times its time it stays clear of slowFrameSeconds.
constexpr float cheapFrameSeconds = 0.02f;
// Slow frames in a row at one step that make it shrink: one slow frame alone (a scene's first,
// say) does not.
constexpr int32_t slowFramesToShrink = 2;
// Cheap frames in a row that make it grow the first time; each growth that had to be taken
// back doubles the count, so that a size at the edge is not tried over and over.
constexpr int32_t cheapFramesToGrow = 8;
constexpr int32_t mostCheapFramesToGrow = 1024;

// What the policy remembers between frames. Zero is its start: the window's size.
struct RenderSizePolicy {
  int32_t step = 0;
  int32_t framesAtStep = 0;  // frames timed at this step, the first of them not judged
  int32_t slowInARow = 0;
  int32_t cheapInARow = 0;
  int32_t cheapNeeded = 0;  // 0: cheapFramesToGrow
  bool grewLast = false;    // the last change was a growth, not yet borne out
};

// The step for the next frame, after a frame at policy.step took frameSeconds. The first frame
// at each step carries the resize and is not judged.
int32_t nextRenderSizeStep(RenderSizePolicy& policy, float frameSeconds);
