// temporal_aa_pass.cpp — the two history textures of the anti-aliasing pass and its draw.
#include "passes/temporal_aa_pass.h"

#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "passes/camera_uniforms.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

constexpr GLenum historyUnit = GL_TEXTURE1;

void specifyHistory(int width, int height) {
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
}

// Level 0 of every history at width x height, cleared to transparent black through a
// temporary framebuffer (OpenGL 4.3 has no call that clears a texture directly).
void restartHistories(const GLuint (&histories)[2], int width, int height) {
  RenderTarget clearTarget;
  create(clearTarget, width, height, 1, true, false);
  bind(clearTarget);
  gl.glActiveTexture(GL_TEXTURE0);
  for (GLuint history : histories) {
    glBindTexture(GL_TEXTURE_2D, history);
    specifyHistory(width, height);
    attachColour(clearTarget, 0, history);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  unbind(clearTarget);
  glBindTexture(GL_TEXTURE_2D, 0);
  destroy(clearTarget);
}

}  // namespace

TemporalAAPass::TemporalAAPass(int width, int height) : Pass(width, height, {.colourCount = 2}) {
  glGenTextures(2, historyTextures);
  gl.glActiveTexture(GL_TEXTURE0);
  for (GLuint history : historyTextures) {
    glBindTexture(GL_TEXTURE_2D, history);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
  }
  restartHistories(historyTextures, width, height);
}

TemporalAAPass::~TemporalAAPass() { glDeleteTextures(2, historyTextures); }

void TemporalAAPass::resize(int32_t width, int32_t height) {
  // The target follows too: a history attached beside an output of another size would leave
  // the resolved image cut to the smaller of the two.
  Pass::resize(width, height);
  restartHistories(historyTextures, width, height);
}

void TemporalAAPass::execute(float, int32_t) {
  begin();
  GLuint written = historyTextures[1];
  historyTextures[1] = historyTextures[0];
  historyTextures[0] = written;
  attachColour(*target, 1, historyTextures[0]);
  // Clears the new history together with output 0.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  constexpr int program = programTemporalAA;
  useProgram(program);
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i]);
  }
  gl.glActiveTexture(historyUnit);
  glBindTexture(GL_TEXTURE_2D, historyTextures[1]);

  // The pixel size and aspect come from the render size, not from the pass's own.
  if (programHasUniform(program, pixelSizeLocation)) {
    Vec2 pixel = pixelSize(static_cast<float>(renderWidth), static_cast<float>(renderHeight));
    gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
  }
  bindParameters(program);
  // Drives the program's sub-pixel jitter sequence.
  if (programHasUniform(program, timeLocation)) gl.glUniform1i(timeLocation, frameIndex);
  uploadPreviousCamera(program);
  Mat4 projection = projectionMatrix(static_cast<float>(renderWidth) / static_cast<float>(renderHeight));
  if (programHasUniform(program, projectionLocation)) {
    gl.glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection.m);
  }
  if (programHasUniform(program, rasterFieldOfViewLocation)) {
    gl.glUniform1f(rasterFieldOfViewLocation, engine().parameters.current[fieldOfViewSlot]);
  }
  drawFullScreen();
  // Nothing of this pass stays on a unit for a later program that declares more samplers than
  // its own inputs fill.
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glActiveTexture(historyUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glActiveTexture(GL_TEXTURE0);
  end();
  gl.glUseProgram(0);
}
