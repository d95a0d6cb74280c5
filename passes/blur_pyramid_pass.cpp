// blur_pyramid_pass.cpp — the blur pyramid's targets and its sixteen level draws.
#include "passes/blur_pyramid_pass.h"

#include "core/math.h"
#include "gpu/mode_programs.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

// Allocates the whole chain of the texture and samples it trilinearly; edited on unit 0.
void allocateMipChain(GLuint texture) {
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  gl.glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

BlurPyramidPass::BlurPyramidPass(int width, int height)
    : Pass(width, height, {.colourCount = 1, .mipmapped = true}), program(programBloomChain) {
  create(workTarget, width, height, 1, true, false);
  allocateMipChain(colourTexture(workTarget, 0));
}

BlurPyramidPass::~BlurPyramidPass() { destroy(workTarget); }

void BlurPyramidPass::resize(int32_t width, int32_t height) {
  Pass::resize(width, height);
  ::resize(workTarget, width, height);
  allocateMipChain(output(0));
  allocateMipChain(colourTexture(workTarget, 0));
}

void BlurPyramidPass::execute(float, int32_t) {
  RenderTarget* source = target;
  RenderTarget* destination = &workTarget;
  useProgram(program);
  gl.glActiveTexture(GL_TEXTURE0);
  // A location the program lacks is skipped: setting it would be a GL error.
  bool setsPixelSize = programHasUniform(program, pixelSizeLocation);
  bool setsLevel = programHasUniform(program, blurLevelLocation);
  bool setsDirection = programHasUniform(program, blurDirectionLocation);
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  for (int i = 0; i < blurPyramidLevels; ++i) {
    Vec2 pixel = pixelSize(static_cast<float>(w), static_cast<float>(h));
    for (int j = 0; j < 2; ++j) {
      // Set on the program itself: the copy that draws takes its values.
      useProgram(program);
      if (setsLevel) gl.glUniform1i(blurLevelLocation, i);
      if (setsPixelSize) gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
      if (setsDirection) gl.glUniform1i(blurDirectionLocation, j);
      // After the first draw the targets trade roles before every draw, so horizontal draws
      // always write the work target and vertical ones the output.
      if (i > 0 || j > 0) {
        RenderTarget* swapped = source;
        source = destination;
        destination = swapped;
      }
      bind(*destination);
      selectLevel(*destination, i, blurPyramidLevels);
      if (i == 0 && j == 0) {
        gl.glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, inputs.count > 0 ? inputs[0] : 0);
      } else {
        bindColour(*source, GL_TEXTURE0);
      }
      // Three kinds of draw: level 0, and from level 1 on a horizontal one reading the level
      // above (one texel a tap) or a vertical one (two a tap).
      useProgramVariant(
          program, i == 0   ? "#define FIXED_TAPS\n#define FIXED_ABOVE_FIRST 0.0\n#define FIXED_STRIDE 2\n"
                   : j == 0 ? "#define FIXED_TAPS\n#define FIXED_ABOVE_FIRST 1.0\n#define FIXED_STRIDE 1\n"
                            : "#define FIXED_TAPS\n#define FIXED_ABOVE_FIRST 1.0\n#define FIXED_STRIDE 2\n");
      drawFullScreen();
      unbind(*destination);
      bindColour(*destination, GL_TEXTURE0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, blurPyramidLevels);
    }
    if (w * h == 1) break;
    w = w / 2 > 1 ? w / 2 : 1;
    h = h / 2 > 1 ? h / 2 : 1;
  }
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glUseProgram(0);
}
