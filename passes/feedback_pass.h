// feedback_pass.h — FeedbackPass: a program that reads its own result of the previous frame,
// through two ping-pong targets copied into fixed output names.
#pragma once

#include <cstdint>

#include "gpu/render_target.h"
#include "passes/pass.h"

class FeedbackPass : public Pass {
 public:
  // Full size, no depth whatever desc says (the histories match the output texel for texel); the
  // output and both histories start black.
  FeedbackPass(int width, int height, const PassDesc& desc);
  ~FeedbackPass() override;

  // Runs the program into one history target with the other on unit 31 and the delta time
  // (at least 0.0001 beats) at location 800, then copies the new result into output 0 texel for
  // texel, without a program (none stays current). Time and position are not used.
  void execute(float time, int32_t position) override;
  // The histories follow the output, each the old one scaled to the new size, so the state
  // carries over and a smaller render size draws the program over no more than its own pixels.
  void resize(int32_t width, int32_t height) override;

  int32_t program = 0;
  // [0] holds the previous result, [1] receives the new one after execute's swap.
  RenderTarget historyTargets[2];
};
