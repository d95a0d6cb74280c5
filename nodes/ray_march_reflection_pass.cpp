// ray_march_reflection_pass.cpp — the reflections traced only where a depth-only draw marked.
#include "nodes/ray_march_reflection_pass.h"

#include <GL/gl.h>

#include "gpu/mode_programs.h"
#include "nodes/depth_state.h"

RayMarchReflectionPass::RayMarchReflectionPass(int width, int height, const PassDesc& desc)
    : ProgramPass(width, height, desc) {}

void RayMarchReflectionPass::draw(int32_t position) {
  if (!setsPassIndex || !target || !target->hasDepth) {
    ProgramPass::draw(position);
    return;
  }
  DepthState saved = currentDepthState();
  GLboolean colourMask[4] = {};
  GLfloat clear[4] = {};
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  useModeProgram(program, position, ModePixels::mask);
  drawFullScreen();
  // What the copy for the marked pixels leaves undrawn is what the whole copy draws there.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Every fragment at depth 1: greater than a mark's 0, not than the 1 of the rest.
  glDepthMask(GL_FALSE);
  glDepthRange(1.0, 1.0);
  glDepthFunc(GL_GREATER);
  useModeProgram(program, position, ModePixels::surfaces);
  drawFullScreen();

  glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  restoreDepthState(saved);
}
