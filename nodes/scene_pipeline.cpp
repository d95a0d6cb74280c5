// scene_pipeline.cpp — the passes of the scene pipeline and their wiring, as tables.
#include "nodes/scene_pipeline.h"

#include "engine/engine.h"
#include "passes/blur_pyramid_pass.h"
#include "passes/feedback_pass.h"
#include "passes/particle_pass.h"
#include "passes/program_pass.h"
#include "passes/temporal_aa_pass.h"
#include "shaders/program_ids.h"
#include "shell/show_globals.h"

ParticlePass* sceneParticlePass = nullptr;

namespace {

enum class PassKind { particles, temporalAA, program, blurPyramid, feedback };

// One position after the scene buffer. The kinds other than program read only the fields
// their constructors name.
struct ScenePassRow {
  PassKind kind = PassKind::program;
  PassDesc pass;
};

// Positions 1 to 11, in order. Each new pass first receives every output of the one before.
// clang-format off
constexpr ScenePassRow scenePassRows[] = {
    {.kind = PassKind::particles, .pass = {.colourCount = 2, .mipmapped = true}},                        //  1 particles
    {.kind = PassKind::temporalAA, .pass = {}},                                                          //  2 anti-aliasing
    {.pass = {.program = programMotionBlur,          .scale = 1, .colourCount = 1}},                     //  3 camera motion blur
    {.pass = {.program = programDepthOfField1,       .scale = 1, .colourCount = 2}},                     //  4 depth of field
    {.pass = {.program = programDepthOfField2,       .scale = 1, .colourCount = 1}},                     //  5 its second pass
    {.pass = {.program = programChromaticAberration, .scale = 1, .colourCount = 1, .mipmapped = true}},  //  6 aberration
    {.pass = {.program = programRadialBlur,          .scale = 1, .colourCount = 1, .mipmapped = true}},  //  7 radial lens blur
    {.kind = PassKind::blurPyramid, .pass = {}},                                                         //  8 bloom pyramid
    {.kind = PassKind::feedback, .pass = {.program = programEyeAdaptation, .colourCount = 1}},           //  9 eye adaptation
    {.pass = {.program = programStreakGlare2,        .scale = 4, .colourCount = 1}},                     // 10 streak glare
    {.pass = {.program = programToneMap,             .scale = 1, .colourCount = 0}},                     // 11 to the screen
};
// clang-format on

// The rewiring after the passes exist, in order.
// clang-format off
constexpr PipelineRewire sceneRewiring[] = {
    clearStep(2),
    connectStep(0, 2, 0),   // anti-aliasing reads the scene colour only
    clearStep(9),
    connectStep(7, 9, 0),   // eye adaptation: the lens-blurred picture
    connectStep(8, 9, 0),   // and the bloom pyramid
    connectStep(5, 6, 0),   // aberration reads the picture on units 0 and 1
    connectStep(1, 5, 0),   // particles join the second depth-of-field pass as its bloom
    connectStep(7, 10, 0),  // glare: the picture
    connectStep(8, 10, 0),  // and the bloom pyramid, after the adaptation state it inherits
    connectStep(7, 11, 0),  // tone mapping: glare (inherited), picture,
    connectStep(9, 11, 0),  // adaptation state,
    connectStep(8, 11, 0),  // bloom pyramid
    connectStep(0, 11, 0),  // and the scene picture before post-processing
};
// clang-format on

Pass* createScenePass(const ScenePassRow& row, int width, int height) {
  switch (row.kind) {
    case PassKind::particles:
      return sceneParticlePass;
    case PassKind::temporalAA:
      return new TemporalAAPass(width, height);
    case PassKind::blurPyramid:
      return new BlurPyramidPass(width, height);
    case PassKind::feedback:
      return new FeedbackPass(width, height, row.pass);
    case PassKind::program:
      break;
  }
  return new ProgramPass(width, height, row.pass);
}

}  // namespace

void buildScenePipeline() {
  Engine& e = engine();
  if (e.scenePipeline) return;
  int width = renderWidth, height = renderHeight;
  sceneParticlePass = new ParticlePass(width, height, scenePassRows[0].pass);
  e.scenePipeline = new PassPipeline(width, height, {.colourCount = 2, .mipmapped = true, .withDepth = true});
  for (const ScenePassRow& row : scenePassRows) e.scenePipeline->addPass(createScenePass(row, width, height));
  e.scenePipeline->rewire(sceneRewiring, sizeof sceneRewiring / sizeof sceneRewiring[0]);
}
