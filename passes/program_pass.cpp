// program_pass.cpp — ProgramPass: construction and the per-frame draw of its program.
#include "passes/program_pass.h"

#include "core/math.h"
#include "gpu/image_texture.h"
#include "gpu/mode_programs.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "passes/program_switches.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

ProgramPass::ProgramPass(int width, int height, const PassDesc& desc)
    : Pass(width, height, desc), program(desc.program) {}

int32_t ProgramPass::programIndex() { return program; }

void ProgramPass::setExtraUniform(int32_t location, float value) {
  extraUniformLocation = location;
  extraUniformValue = value;
}

void ProgramPass::setProgram(int32_t index) { program = index; }

void ProgramPass::draw(int32_t position) {
  // The copy built for the mode, or with the effects fixed that the program's values turn
  // off, draws with what was set on the program.
  if (setsPassIndex) {
    useModeProgram(program, position);
  } else {
    useSwitchedProgram(program);
  }
  drawFullScreen();
}

void ProgramPass::execute(float time, int32_t position) {
  if (drawOnce && drawn) return;
  begin();
  useProgram(program);
  // Everything set below comes after the bindings, so it overrides what they put at the
  // same locations.
  bindParameters(program);
  if (programHasUniform(program, pixelSizeLocation)) {
    // From the stored render size, not the target's rounded one: 1280 / 3 gives 1/426.667.
    Vec2 pixel = pixelSize(static_cast<float>(width) / scale, static_cast<float>(height) / scale);
    gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
  }
  setUniformIfPresent(program, scaleLocation, scale);
  if (programHasUniform(program, frameIndexLocation)) gl.glUniform1i(frameIndexLocation, frameIndex);
  if (programHasUniform(program, timeLocation)) gl.glUniform1f(timeLocation, time);
  if (extraUniformLocation >= 0 && programHasUniform(program, extraUniformLocation)) {
    gl.glUniform1f(extraUniformLocation, extraUniformValue);
  }
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i]);
  }
  bindImageUnit0();
  bindImageUnit1();
  // The deferred ray-marching programs read their mode here; set without a declaration test.
  if (setsPassIndex) gl.glUniform1f(passIndexLocation, static_cast<float>(position));
  draw(position);
  // The last of these units stays selected.
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glUseProgram(0);
  end();
  drawn = true;
}
