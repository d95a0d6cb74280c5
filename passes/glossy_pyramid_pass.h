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
  // render size at this moment.
  GlossyPyramidPass(int width, int height, float scale);
  ~GlossyPyramidPass() override;

  // The pyramid follows the output: at a smaller render size it costs no more than its share.
  void resize(int32_t width, int32_t height) override;

  // Builds every level with program 29 (level 0 from the inputs, each further level from the
  // one below), then resolves the pyramid with program 28 into the pass's output. Time and
  // position are not used. Afterwards units 0 and 1 hold the two pyramid textures.
  void execute(float time, int32_t position) override;

  RenderTarget pyramidTarget;  // two colour textures: filtered colour, and mean normal with weight
  // Nine, or fewer when the target is too small for a level 8 at least one pixel on each side.
  int levelCount = glossyPyramidLevels;
};
