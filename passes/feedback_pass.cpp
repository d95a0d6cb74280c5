// feedback_pass.cpp — the feedback pass's history targets, its program draw and the copy.
#include "passes/feedback_pass.h"

#include "core/math.h"
#include "engine/dispatch.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

constexpr GLenum previousResultUnit = GL_TEXTURE31;
// A repeated frame time must not stop the state from moving nor divide by zero.
constexpr float smallestFrameTime = 0.0001f;

void clearTarget(RenderTarget& target) {
  bind(target);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  unbind(target);
}

// A history of width x height holding the old one scaled into it, so that the state carries over
// a change of render size; the old one is given back. The program, the active unit and unit 0's
// texture are put back.
void rescaleHistory(RenderTarget& history, int width, int height) {
  GLint program = 0, activeUnit = 0, unitZero = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  gl.glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitZero);
  RenderTarget resized;
  create(resized, width, height, history.colourCount, true, false);
  bind(resized);
  useProgram(programCopy);
  // The copy writes its first output only, so each texture in turn is attached there.
  for (int i = 0; i < history.colourCount; ++i) {
    attachColour(resized, 0, colourTexture(resized, i));
    glBindTexture(GL_TEXTURE_2D, colourTexture(history, i));
    drawFullScreen();
  }
  attachColour(resized, 0, colourTexture(resized, 0));
  unbind(resized);
  gl.glUseProgram(static_cast<GLuint>(program));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitZero));
  gl.glActiveTexture(static_cast<GLenum>(activeUnit));
  destroy(history);
  history = resized;
}

}  // namespace

FeedbackPass::FeedbackPass(int width, int height, const PassDesc& desc)
    : Pass(width, height,
           {.colourCount = desc.colourCount, .mipmapped = desc.mipmapped, .drawOnce = desc.drawOnce}),
      program(desc.program) {
  for (RenderTarget& history : historyTargets) create(history, width, height, desc.colourCount, true, false);
  // The first frame reads a black previous result.
  clearTarget(*target);
  for (RenderTarget& history : historyTargets) clearTarget(history);
}

FeedbackPass::~FeedbackPass() {
  for (RenderTarget& history : historyTargets) destroy(history);
}

void FeedbackPass::resize(int32_t width, int32_t height) {
  Pass::resize(width, height);
  for (RenderTarget& history : historyTargets) {
    if (history.width != width || history.height != height) rescaleHistory(history, width, height);
  }
}

void FeedbackPass::execute(float, int32_t) {
  if (drawOnce && drawn) return;
  RenderTarget swapped = historyTargets[0];
  historyTargets[0] = historyTargets[1];
  historyTargets[1] = swapped;
  bind(historyTargets[1]);

  useProgram(program);
  bindParameters(program);
  if (programHasUniform(program, pixelSizeLocation)) {
    Vec2 pixel = pixelSize(static_cast<float>(width), static_cast<float>(height));
    gl.glUniform2f(pixelSizeLocation, pixel.x, pixel.y);
  }
  if (programHasUniform(program, frameTimeLocation)) {
    gl.glUniform1f(frameTimeLocation, mathMax(deltaTime, smallestFrameTime));
  }
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i]);
  }
  bindColour(historyTargets[0], previousResultUnit);
  drawFullScreen();
  for (uint32_t i = 0; i < inputs.count; ++i) {
    gl.glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  gl.glActiveTexture(previousResultUnit);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glUseProgram(0);
  unbind(historyTargets[1]);

  // Other passes hold the output's texture names, so the new result is copied there rather
  // than handed out; texel for texel, which a software renderer does as a memory copy (a draw
  // of the copy program cost twice as much).
  begin();
  gl.glCopyImageSubData(colourTexture(historyTargets[1], 0), GL_TEXTURE_2D, 0, 0, 0, 0, output(0),
                        GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
  end();
  drawn = true;
}
