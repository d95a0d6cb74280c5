// depth_state.h — the depth-test state the ray-march passes that part their pixels by depth
// change around their draws, read before and put back after.
#pragma once

#include <GL/gl.h>

struct DepthState {
  GLboolean enabled = GL_FALSE, mask = GL_TRUE;
  GLint func = GL_LESS;
  GLfloat range[2] = {0, 1};
};

DepthState currentDepthState();
void restoreDepthState(const DepthState& state);
