// glossy_pyramid_pass.h — GlossyPyramidPass: reflections filtered by surface roughness through
// a pyramid built in the mip levels of one private target.
#pragma once

#include <cstdint>

#include "gpu/render_target.h"
#include "passes/pass.h"

// Levels of the pyramid when the target is large enough: 0 to 8.
constexpr int glossyPyramidLevels = 9;

class GlossyPyramidPass : public Pass {
 public:
  // One output of (width / scale) x (height / scale); the pyramid is sized from the global
  // render size at this moment and keeps that size when the pass is resized.
  GlossyPyramidPass(int width, int height, float scale);
  ~GlossyPyramidPass() override;

  // Builds every level with program 29 (level 0 from the inputs, each further level from the
  // one below), then resolves the pyramid with program 28 into the pass's output. Time and
  // position are not used. Afterwards units 0 and 1 hold the two pyramid textures.
  void execute(float time, int32_t position) override;

  RenderTarget pyramidTarget;  // two colour textures: filtered colour, and mean normal with weight
  // Nine, or fewer when the target is too small for a level 8 at least one pixel on each side.
  int levelCount = glossyPyramidLevels;
};
