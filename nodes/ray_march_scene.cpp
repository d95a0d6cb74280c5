// ray_march_scene.cpp — the ray-march scene: its program, and its frame through the shared
// nine-position pipeline into whatever framebuffer is bound.
#include "nodes/ray_march_scene.h"

#include "core/fatal.h"
#include "gpu/environment_probe.h"
#include "gpu/image_texture.h"
#include "gpu/program_table.h"
#include "gpu/uniform_binding.h"
#include "nodes/probe_build.h"
#include "nodes/ray_march_pipeline.h"
#include "nodes/skinned_mesh.h"
#include "passes/camera_uniforms.h"
#include "passes/pass_pipeline.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

constexpr GLenum textLayerUnit = GL_TEXTURE7;
constexpr GLenum textLayerSecondUnit = GL_TEXTURE30;
constexpr int environmentFirstUnit = 10;  // the probe's eleven cube maps on units 10 to 20

}  // namespace

void RayMarchScene::setup() {
  SceneNode::setup();
  int32_t index = findLinkIndex(linkProgram, 0);
  if (index != -1) program = clip.links[static_cast<uint32_t>(index)].value;
  int32_t meshLink = findLink(linkSkinnedMesh, 0);
  if (meshLink != -1) {
    if (meshLink != generatedSkinnedMesh)
      fatalStop("a ray-march node links skinned mesh %d; the only mesh is %d, the generated column", meshLink,
                generatedSkinnedMesh);
    mesh = &sharedSkinnedMesh();
  }
  buildRayMarchPipeline();
}

void RayMarchScene::renderScene(float localTime, float, bool capture) {
  const Engine& e = engine();
  if (!e.secondPipeline) fatalStop("a ray-march scene rendered before any ray-march scene was set up");
  PassPipeline& pipeline = *e.secondPipeline;
  pipeline.updateSize();
  glViewport(0, 0, renderWidth, renderHeight);
  if (program < 0 || program == noProgramWord) return;

  // The capture faces are square, yet the occlusion keeps the show's 16:9.
  pipeline.setPassMat4(occlusionPosition, occlusionProjectionLocation, projectionMatrix(sceneAspect));
  useProgram(program);
  gl.glUniform1f(timeLocation, localTime);
  if (programHasUniform(program, frameIndexLocation)) gl.glUniform1i(frameIndexLocation, frameIndex);
  gl.glActiveTexture(textLayerUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, e.textLayerTexture);
  gl.glActiveTexture(GL_TEXTURE0);
  bindParameters(program);

  // A probe link naming no probe lights the scene with the black default probe, and so does
  // every link when the probes are switched off.
  const EnvironmentProbe* p = defaultProbeOnly ? nullptr : probe(findLink(linkProbe, 0));
  if (p) {
    bindProbe(*p, environmentFirstUnit);
    gl.glUniform3fv(probePositionLocation, 1, &p->position.x);
  } else {
    if (!e.defaultProbe) fatalStop("a ray-march scene rendered before the default probe was made");
    bindProbe(*e.defaultProbe, environmentFirstUnit);
  }
  gl.glActiveTexture(textLayerSecondUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, e.textLayerTexture);
  bindImageUnit0();
  bindImageUnit1();
  // Nodes with different programs share the pipeline, so each frame claims the mode passes.
  for (int32_t position : modePositions) pipeline.setPassProgram(position, program);
  // The four mode passes run this one program, so all of them see the same switch.
  if (programHasUniform(program, captureSwitchLocation)) {
    useProgram(program);
    gl.glUniform1f(captureSwitchLocation, capture ? 1.0f : 0.0f);
  }
  glDisable(GL_DEPTH_TEST);

  pipeline.beginFrame();
  // The full-screen G-buffer pass writes its hit depth only with depth testing on: the lighting
  // tells surfaces from sky by it, and a mesh is hidden behind what the program hit in front of it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  pipeline.run(localTime, 1, gbufferPosition + 1);
  glDepthFunc(GL_LESS);
  if (!mesh) {
    glDisable(GL_DEPTH_TEST);
    pipeline.run(localTime, gbufferPosition + 1, 9999);
    return;
  }
  // The mesh goes into the G-buffer before anything reads it.
  RenderTarget& gbuffer = *pipeline.passAt(gbufferPosition)->target;
  bind(gbuffer);
  drawSkinnedMesh(*mesh, localTime, projectionMatrix(sceneAspect));
  unbind(gbuffer);
  pipeline.run(localTime, gbufferPosition + 1, 9999);
}
