// show_render_size.cpp — the run-time render size and the target that carries a frame of another
// size into the window.
#include "passes/show_render_size.h"

#include "core/fatal.h"
#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "passes/pass.h"
#include "shaders/program_ids.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

// Set by setShowRenderSize: frames go through frameTarget instead of straight to the window.
bool scaling = false;
// Holds a frame drawn at a size other than the window's: RGBA8 like the window, no depth (the
// last pass of a frame draws with depth testing off).
RenderTarget frameTarget;
bool frameTargetMade = false;
// Whether beginShowFrame bound frameTarget, so that endShowFrame scales this frame.
bool frameInTarget = false;

}  // namespace

void setShowRenderSize(int32_t width, int32_t height) {
  if (width < smallestRenderSide || height < smallestRenderSide || width > windowWidth ||
      height > windowHeight) {
    fatalStop("render size %dx%d: each side must be at least %d and at most the window's %dx%d", width,
              height, smallestRenderSide, windowWidth, windowHeight);
  }
  renderWidth = width;
  renderHeight = height;
  scaling = width != windowWidth || height != windowHeight;
}

void beginShowFrame() {
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  frameInTarget = scaling;
  if (!scaling) return;
  if (!frameTargetMade) {
    create(frameTarget, renderWidth, renderHeight, 1, false, false);
    frameTargetMade = true;
  }
  resize(frameTarget, renderWidth, renderHeight);
  glBindTexture(GL_TEXTURE_2D, 0);
  bind(frameTarget);
}

void endShowFrame() {
  if (!frameInTarget) return;
  frameInTarget = false;
  unbind(frameTarget);
  GLint viewport[4] = {}, activeUnit = 0, program = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl.glActiveTexture(GL_TEXTURE0);
  GLint unitZero = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitZero);
  glBindTexture(GL_TEXTURE_2D, colourTexture(frameTarget, 0));
  // The copy samples linearly by the window's uv, which scales the frame to fill the window.
  useProgram(programCopy);
  glViewport(0, 0, windowWidth, windowHeight);
  drawFullScreen();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  gl.glUseProgram(static_cast<GLuint>(program));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitZero));
  gl.glActiveTexture(static_cast<GLenum>(activeUnit));
}

void releaseShowFrameTarget() {
  if (!frameTargetMade) return;
  destroy(frameTarget);
  frameTarget = RenderTarget{};
  frameTargetMade = false;
}
