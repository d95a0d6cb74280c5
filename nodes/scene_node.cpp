// scene_node.cpp — the scene node's set-up, activation and frame around its kind's scene.
#include "nodes/scene_node.h"

#include "core/fatal.h"
#include "core/math.h"
#include "engine/bank_slots.h"
#include "engine/engine.h"
#include "nodes/blur_camera.h"
#include "nodes/camera.h"
#include "nodes/scene_pipeline.h"
#include "passes/particle_pass.h"
#include "passes/pass_pipeline.h"
#include "passes/show_render_size.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"

namespace {

constexpr GLenum imageArrayUnit = GL_TEXTURE31;

// One past the highest slot a frame reads or writes: the end of the final pass's pair runs.
constexpr uint32_t sceneSlotEnd = finalPassPairsSlot + 3 * finalPassPairsStride;

}  // namespace

void SceneNode::setup() {
  // A show text may declare fewer parameters than a scene frame addresses; the camera slots
  // are written back every frame, so a short bank would be written past its end.
  uint32_t held = engine().parameters.current.count;
  if (held < sceneSlotEnd)
    fatalStop("show data: a scene node uses parameter slots up to %u, but the show's parameters hold %u",
              sceneSlotEnd - 1, held);
  buildScenePipeline();
}

void SceneNode::activate() {
  if (!sceneParticlePass) fatalStop("a scene node was activated before any scene node was set up");
  sceneParticlePass->setSimulationProgram(findLink(linkParticleProgram, 0));
  sceneParticlePass->initialised = false;
}

void SceneNode::drawFrame(float localTime, float showTime) {
  if (!engine().scenePipeline) fatalStop("a scene node drew a frame before any scene node was set up");
  updateCamera();
  beginShowFrame();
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
  // The motion blur's earlier camera: last frame's, or 1/30 s back when frames are slower.
  float earlier[9];
  motionBlurEarlierCamera(showTime, earlier);
  for (int i = 0; i < 3; ++i)
    pipeline.setPassVec3(motionBlurPosition, previousPositionLocation + i, 1, &earlier[3 * i]);
  pipeline.setPassFloat(chromaticAberrationPosition, timeLocation, localTime);
  pipeline.run(localTime, 1, 9999);
  endShowFrame();
}
