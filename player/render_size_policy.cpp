// render_size_policy.cpp — the render-size steps chosen from frame times.
#include "player/render_size_policy.h"

namespace {

void moveTo(RenderSizePolicy& policy, int32_t step) {
  policy.step = step;
  policy.framesAtStep = 0;
  policy.slowInARow = 0;
  policy.cheapInARow = 0;
}

}  // namespace

int32_t nextRenderSizeStep(RenderSizePolicy& policy, float frameSeconds) {
  if (policy.cheapNeeded == 0) policy.cheapNeeded = cheapFramesToGrow;
  policy.framesAtStep += 1;
  if (policy.framesAtStep == 1) return policy.step;
  policy.slowInARow = frameSeconds > slowFrameSeconds ? policy.slowInARow + 1 : 0;
  policy.cheapInARow = frameSeconds < cheapFrameSeconds ? policy.cheapInARow + 1 : 0;
  if (policy.slowInARow >= slowFramesToShrink && policy.step < renderSizeSteps - 1) {
    // A growth that did not hold: the next one waits twice as long.
    if (policy.grewLast && policy.cheapNeeded < mostCheapFramesToGrow) policy.cheapNeeded *= 2;
    policy.grewLast = false;
    moveTo(policy, policy.step + 1);
  } else if (policy.cheapInARow >= policy.cheapNeeded && policy.step > 0) {
    policy.grewLast = true;
    moveTo(policy, policy.step - 1);
  } else if (policy.grewLast && policy.framesAtStep > policy.cheapNeeded) {
    // The larger size has held as long as it took to earn it.
    policy.grewLast = false;
  }
  return policy.step;
}
