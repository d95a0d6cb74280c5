// depth_state.cpp — reading and putting back the depth-test state.
#include "nodes/depth_state.h"

// Reads from the current GL context, so restoreDepthState must run with that same context current.
DepthState currentDepthState() {
  DepthState s;
  s.enabled = glIsEnabled(GL_DEPTH_TEST);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &s.mask);
  glGetIntegerv(GL_DEPTH_FUNC, &s.func);
  glGetFloatv(GL_DEPTH_RANGE, s.range);
  return s;
}

void restoreDepthState(const DepthState& s) {
  if (s.enabled) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Put back even when the test is off, since a depth glClear obeys the mask either way.
  glDepthMask(s.mask);
  glDepthFunc(static_cast<GLenum>(s.func));
  glDepthRange(s.range[0], s.range[1]);
}
