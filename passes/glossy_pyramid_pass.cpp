// glossy_pyramid_pass.cpp — construction of the glossy pyramid and its per-frame build and resolve.
#include "passes/glossy_pyramid_pass.h"

#include <algorithm>

#include "core/math.h"
#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

int scaledSize(int size, float scale) { return floatToInt(static_cast<float>(size) / scale); }

// Levels that stay at least one pixel on both sides with the truncating sizes render targets
// use, so that no level is drawn with an empty viewport or sampled before it exists.
int levelsThatFit(int width, int height) {
  int levels = 1;
  while (levels < glossyPyramidLevels && (width >> levels) >= 1 && (height >> levels) >= 1) ++levels;
  return levels;
}

// The levels that fit the pyramid's level 0 as it is now, allocated by the driver from it.
void allocatePyramidLevels(RenderTarget& pyramid, int levelCount) {
  gl.glActiveTexture(GL_TEXTURE0);
  for (int i = 0; i < colourCount(pyramid); ++i) {
    glBindTexture(GL_TEXTURE_2D, colourTexture(pyramid, i));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levelCount - 1);
    gl.glGenerateMipmap(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

GlossyPyramidPass::GlossyPyramidPass(int width, int height, float scale)
    : Pass(width, height, {.scale = scale, .colourCount = 1}) {
  int pyramidWidth = scaledSize(renderWidth, scale), pyramidHeight = scaledSize(renderHeight, scale);
  create(pyramidTarget, pyramidWidth, pyramidHeight, 2, true, false);
  levelCount = levelsThatFit(pyramidWidth, pyramidHeight);
  allocatePyramidLevels(pyramidTarget, levelCount);
}

void GlossyPyramidPass::resize(int32_t width, int32_t height) {
  Pass::resize(width, height);
  int pyramidWidth = scaledSize(width, scale), pyramidHeight = scaledSize(height, scale);
  if (pyramidWidth == pyramidTarget.width && pyramidHeight == pyramidTarget.height) return;
  ::resize(pyramidTarget, pyramidWidth, pyramidHeight);
  levelCount = levelsThatFit(pyramidWidth, pyramidHeight);
  allocatePyramidLevels(pyramidTarget, levelCount);
}

GlossyPyramidPass::~GlossyPyramidPass() { destroy(pyramidTarget); }

void GlossyPyramidPass::execute(float, int32_t) {
  float levelWidth = static_cast<float>(width) / scale, levelHeight = static_cast<float>(height) / scale;
  bind(pyramidTarget);
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i]);
  }
  bindImageUnit0();
  bindImageUnit1();
  useProgram(programReflectionFilter);
  bindParameters(programReflectionFilter);
  gl.glUniform2f(pixelSizeLocation, 1 / levelWidth, 1 / levelHeight);
  gl.glUniform1f(levelLocation, 0.0f);
  drawFullScreen();

  // From here units 0 and 1 carry the pyramid itself; units 2 and above keep inputs 2 and above.
  bindColour(pyramidTarget, GL_TEXTURE0, 0);
  bindColour(pyramidTarget, GL_TEXTURE1, 1);
  for (int level = 1; level < levelCount; ++level) {
    // Level - 1 is all the textures show while level is drawn.
    selectLevel(pyramidTarget, level, levelCount);
    float divisor = static_cast<float>(1 << level);
    Vec2 pixel = pixelSize(levelWidth / divisor, levelHeight / divisor);
    gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
    gl.glUniform1f(levelLocation, static_cast<float>(level - 1));
    drawFullScreen();
  }
  gl.glUseProgram(0);
  selectLevel(pyramidTarget, 0, levelCount);
  unbind(pyramidTarget);

  begin();
  useProgram(programReflectionResolve);
  bindParameters(programReflectionResolve);
  gl.glUniform2f(pixelSizeLocation, 1 / levelWidth, 1 / levelHeight);
  drawFullScreen();
  // Nothing of this pass stays on a unit: the pyramid on units 0 and 1, inputs above them.
  for (uint32_t i = 0; i < inputs.count || i < static_cast<uint32_t>(colourCount(pyramidTarget)); ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glUseProgram(0);
  end();
}
