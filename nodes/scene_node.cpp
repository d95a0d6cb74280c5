// scene_node.cpp — the scene node's set-up, activation and frame around its kind's scene.
#include "nodes/scene_node.h"

#include "core/fatal.h"
#include "core/math.h"
#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "nodes/camera.h"
#include "nodes/scene_pipeline.h"
#include "passes/particle_pass.h"
#include "passes/pass_pipeline.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

constexpr GLenum imageArrayUnit = GL_TEXTURE31;

}  // namespace

void SceneNode::setup() { buildScenePipeline(); }

void SceneNode::activate() {
  if (!sceneParticlePass) fatalStop("a scene node was activated before any scene node was set up");
  sceneParticlePass->setSimulationProgram(findLink(linkParticleProgram, 0));
  sceneParticlePass->initialised = false;
}

void SceneNode::drawFrame(float localTime, float showTime) {
  if (!engine().scenePipeline) fatalStop("a scene node drew a frame before any scene node was set up");
  updateCamera();
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  PassPipeline& pipeline = *engine().scenePipeline;
  pipeline.beginFrame();
  renderScene(localTime, showTime, false);

  const ParameterBank& bank = engine().parameters;
  if (bank.current[imageOverlaySlot] > 0.5f) {
    // Unit 31 stays the active unit; with the overlay off it is not touched.
    gl.glActiveTexture(imageArrayUnit);
    glBindTexture(GL_TEXTURE_2D_ARRAY, imageArrayTexture(floatToInt(bank.current[imageArraySlot])));
  }

  pipeline.setPassFloat(toneMapPosition, timeLocation, localTime);
  for (uint32_t i = 0; i < 3; ++i) {
    pipeline.setPassVec2Array(toneMapPosition, gradingPairsLocation + 10 * static_cast<int>(i), 8,
                              &bank.current[finalPassPairsSlot + finalPassPairsStride * i]);
  }
  // Last frame's camera position, forward and up for the motion blur.
  for (uint32_t i = 0; i < 3; ++i) {
    pipeline.setPassVec3(motionBlurPosition, previousPositionLocation + static_cast<int>(i), 1,
                         &bank.previous[cameraPositionSlot + 3 * i]);
  }
  pipeline.setPassFloat(chromaticAberrationPosition, timeLocation, localTime);
  pipeline.run(localTime, 1, 9999);
}
