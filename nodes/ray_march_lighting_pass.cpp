// ray_march_lighting_pass.cpp — the lighting drawn as surfaces and sky apart, by depth test.
#include "nodes/ray_march_lighting_pass.h"

#include <GL/gl.h>

#include "gpu/mode_programs.h"
#include "nodes/depth_state.h"
#include "shell/gl_functions.h"

namespace {

constexpr int mirroredDrawBuffers = 8;  // the draw buffers looked at; the programs write four

GLint attachmentParameter(GLenum point, GLenum parameter) {
  GLint value = 0;
  gl.glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, point, parameter, &value);
  return value;
}

// One colour attachment of the bound draw framebuffer: a texture level, a cube map face of one,
// or nothing.
struct ColourAttachment {
  GLenum point = GL_NONE;  // what the draw buffer names
  GLuint texture = 0;      // 0: nothing attached there
  GLint level = 0;
  GLenum cubeFace = 0;  // 0: not a cube map face
};

// The attachment draw buffer k names; false for one that cannot be attached again as it is
// (a renderbuffer, a layer of an array or a layered texture).
bool readAttachment(int k, ColourAttachment& a) {
  GLint drawBuffer = GL_NONE;
  glGetIntegerv(GL_DRAW_BUFFER0 + k, &drawBuffer);
  a.point = static_cast<GLenum>(drawBuffer);
  if (a.point == GL_NONE) return true;
  if (a.point < GL_COLOR_ATTACHMENT0 || a.point >= GL_COLOR_ATTACHMENT0 + mirroredDrawBuffers) return false;
  GLint type = attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);
  if (type == GL_NONE) return true;
  if (type != GL_TEXTURE) return false;
  if (attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_LAYERED) ||
      attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER) != 0)
    return false;
  a.texture = static_cast<GLuint>(attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
  a.level = attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL);
  a.cubeFace =
      static_cast<GLenum>(attachmentParameter(a.point, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE));
  return true;
}

}  // namespace

RayMarchLightingPass::RayMarchLightingPass(int width, int height, const PassDesc& desc, const Pass& gbuffer)
    : ProgramPass(width, height, desc), gbuffer(gbuffer) {}

RayMarchLightingPass::~RayMarchLightingPass() {
  if (split.name) destroy(split);
}

bool RayMarchLightingPass::mirrorBoundFramebuffer() {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  const RenderTarget* depthTarget = gbuffer.target;
  if (bound == 0 || !depthTarget || depthTarget->depthTexture == 0) return false;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[0] < 0 || viewport[1] < 0 || viewport[0] + viewport[2] > depthTarget->width ||
      viewport[1] + viewport[3] > depthTarget->height)
    return false;
  ColourAttachment colours[mirroredDrawBuffers];
  for (int k = 0; k < mirroredDrawBuffers; ++k)
    if (!readAttachment(k, colours[k])) return false;

  if (split.name == 0) create(split);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, split.name);
  GLenum drawBuffers[mirroredDrawBuffers];
  for (int k = 0; k < mirroredDrawBuffers; ++k)
    gl.glFramebufferTexture(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + k, 0, 0);
  for (int k = 0; k < mirroredDrawBuffers; ++k) {
    const ColourAttachment& a = colours[k];
    drawBuffers[k] = a.point;
    if (a.texture == 0) continue;
    if (a.cubeFace != 0) {
      gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, a.point, a.cubeFace, a.texture, a.level);
    } else {
      gl.glFramebufferTexture(GL_DRAW_FRAMEBUFFER, a.point, a.texture, a.level);
    }
  }
  gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                            depthTarget->depthTexture, 0);
  gl.glDrawBuffers(mirroredDrawBuffers, drawBuffers);
  bool complete = gl.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
  return complete;
}

void RayMarchLightingPass::draw(int32_t position) {
  if (!setsPassIndex || !mirrorBoundFramebuffer()) {
    ProgramPass::draw(position);
    return;
  }
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  DepthState saved = currentDepthState();
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, split.name);
  // Every fragment at depth 1: greater than a surface's depth, equal to the sky's.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDepthRange(1.0, 1.0);
  glDepthFunc(GL_GREATER);
  useModeProgram(program, position, ModePixels::surfaces);
  drawFullScreen();
  glDepthFunc(GL_LEQUAL);
  useModeProgram(program, position, ModePixels::sky);
  drawFullScreen();
  restoreDepthState(saved);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
}
