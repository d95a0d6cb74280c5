// blur_camera.cpp — the camera the motion blur compares with: the previous frame's, or the
// tracks' camera one 30th of a second earlier when frames come slower.
#include "nodes/blur_camera.h"

#include "engine/bank_slots.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/track.h"
#include "nodes/camera.h"
#include "shell/show_globals.h"

namespace {

// A frame step this much over the span still counts as 30 frames a second: float show times
// differ from the ideal step by rounding.
constexpr float spanSlack = 1.01f;

void copyCamera(const DynArray<float>& values, float camera[9]) {
  for (uint32_t i = 0; i < 9; ++i) camera[i] = values[static_cast<uint32_t>(cameraPositionSlot) + i];
}

}  // namespace

void motionBlurEarlierCamera(float t, float camera[9]) {
  ParameterBank& bank = engine().parameters;
  if (!(deltaTime > motionBlurSpan * spanSlack)) {
    copyCamera(bank.previous, camera);
    return;
  }
  // One copy for every slow frame: it keeps its block once the bank's size is reached.
  static DynArray<float> kept;
  kept = bank.current;
  float keptShowTime = showTime;
  evaluateTracks(t - motionBlurSpan);
  updateCamera();
  copyCamera(bank.current, camera);
  bank.current = kept;
  showTime = keptShowTime;
}
