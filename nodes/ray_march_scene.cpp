// ray_march_scene.cpp — the ray-march scene's program and its per-frame program state.
#include "nodes/ray_march_scene.h"

#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

constexpr GLenum textLayerUnit = GL_TEXTURE7;
constexpr GLenum textLayerSecondUnit = GL_TEXTURE30;

}  // namespace

void RayMarchScene::setup() {
  SceneNode::setup();
  int32_t index = findLinkIndex(linkProgram, 0);
  if (index != -1) program = clip.links[static_cast<uint32_t>(index)].value;
}

void RayMarchScene::renderScene(float localTime, float, bool capture) {
  glViewport(0, 0, renderWidth, renderHeight);
  if (program < 0 || program == noProgramWord) return;
  useProgram(program);
  gl.glUniform1f(timeLocation, localTime);
  if (programHasUniform(program, frameIndexLocation)) gl.glUniform1i(frameIndexLocation, frameIndex);
  const Engine& e = engine();
  gl.glActiveTexture(textLayerUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, e.textLayerTexture);
  gl.glActiveTexture(GL_TEXTURE0);
  bindParameters(program);
  gl.glActiveTexture(textLayerSecondUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, e.textLayerTexture);
  bindImageUnit0();
  bindImageUnit1();
  if (programHasUniform(program, captureSwitchLocation)) {
    useProgram(program);
    gl.glUniform1f(captureSwitchLocation, capture ? 1.0f : 0.0f);
  }
  glDisable(GL_DEPTH_TEST);
}
