// temporal_aa_pass.h — TemporalAAPass: the jittered scene image resolved against a history
// that two textures carry from frame to frame, swapping roles each frame.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "passes/pass.h"

class TemporalAAPass : public Pass {
 public:
  // Full size, two outputs, no mip chain, no depth; both histories start black.
  TemporalAAPass(int width, int height);
  ~TemporalAAPass() override;

  // One draw of the anti-aliasing program writing the resolved image at output 0 and the next
  // history at attachment 1, reading last frame's history on unit 1. Output 1 is detached at
  // the first draw and holds no image. Time and position are not used.
  void execute(float time, int32_t position) override;
  // Resizes the target like every pass and restarts both histories, black, at the new size.
  void resize(int32_t width, int32_t height) override;

  // [0] is written this frame, [1] holds last frame's; execute swaps them first.
  GLuint historyTextures[2] = {};
};
