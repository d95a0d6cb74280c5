// blur_pyramid_pass.h — BlurPyramidPass: its first input blurred into the mip levels of its one
// output, level i reduced by 2^i, with a work target trading roles with the output.
#pragma once

#include <cstdint>

#include "gpu/render_target.h"
#include "passes/pass.h"

// Levels 0 to 7 are drawn; both textures allow sampling up to level 8.
constexpr int blurPyramidLevels = 8;

class BlurPyramidPass : public Pass {
 public:
  // Full size, one mipmapped output, no depth, the blur-chain program; it draws on every run.
  BlurPyramidPass(int width, int height);
  ~BlurPyramidPass() override;

  // Sixteen draws of the blur-chain program, a horizontal then a vertical one per level; the
  // horizontal draw of level i reads level i - 1, so it reduces and blurs at once. Stops early
  // at a 1 x 1 level. Time and position are not used.
  void execute(float time, int32_t position) override;
  // Resizes the output and the work target and rebuilds both mip chains at the new size, so
  // that every level a draw writes exists at the size the draw expects.
  void resize(int32_t width, int32_t height) override;

  int32_t program = 0;
  RenderTarget workTarget;  // holds each level's horizontal-only intermediate
};
