// ray_march_pipeline.cpp — the passes of the ray-march pipeline and their wiring, as tables.
#include "nodes/ray_march_pipeline.h"

#include "engine/engine.h"
#include "nodes/ray_march_lighting_pass.h"
#include "nodes/ray_march_reflection_pass.h"
#include "passes/glossy_pyramid_pass.h"
#include "passes/pass_pipeline.h"
#include "shaders/program_ids.h"
#include "shell/show_globals.h"

namespace {

enum class PassKind { program, glossyPyramid, reflection, lighting };

// One position after the buffer at position 0. A program pass without a program is a mode
// pass: it gets the node's program every frame.
struct RayMarchPassRow {
  PassKind kind = PassKind::program;
  PassDesc pass;
};

// Positions 1 to 8, in order, with their inputs after the rewiring below (position.output).
// clang-format off
constexpr RayMarchPassRow rayMarchPassRows[] = {
    {.pass = {                                   .scale = 8, .colourCount = 1}},                     // 1 cone pre-pass, mode 1   0.0
    {.pass = {                                   .scale = 1, .colourCount = 4, .withDepth = true}},  // 2 G-buffer, mode 2        1.0
    {.pass = {.program = programOcclusion,       .scale = 2, .colourCount = 1}},                     // 3 ambient occlusion       2.0 2.1
    {.pass = {.program = programOcclusionFilter, .scale = 2, .colourCount = 1}},                     // 4 occlusion filter        3.0 2.0 2.1
    {.kind = PassKind::reflection, .pass = {     .scale = 2, .colourCount = 1, .withDepth = true}},  // 5 reflection, mode 5      2.0 2.1
    {.pass = {.program = programFireflyFilter,   .scale = 2, .colourCount = 1}},                     // 6 firefly suppression     5.0
    {.kind = PassKind::glossyPyramid, .pass = {.scale = 2}},                                         // 7 glossy pyramid          6.0 2.1 2.0 2.2
    {.kind = PassKind::lighting, .pass = {       .scale = 1}},                                       // 8 lighting, mode 8        2.0 2.1 2.2 2.3 7.0 4.0 3.0
};
// clang-format on

// The rewiring after the passes exist, in order. G-buffer output 0 is colour with distance,
// 1 the shading normal.
// clang-format off
constexpr PipelineRewire rayMarchRewiring[] = {
    clearStep(5), clearStep(7), clearStep(8), clearStep(3),
    connectStep(2, 3, 0), connectStep(2, 3, 1),                                              // occlusion
    connectStep(2, 4, 0), connectStep(2, 4, 1),                                              // its filter
    connectStep(2, 5, 0), connectStep(2, 5, 1),                                              // reflection
    connectStep(6, 7, 0), connectStep(2, 7, 1), connectStep(2, 7, 0), connectStep(2, 7, 2),  // pyramid
    // lighting: the G-buffer, the reflections, the occlusion filtered and raw
    connectStep(2, 8, 0), connectStep(2, 8, 1), connectStep(2, 8, 2), connectStep(2, 8, 3),
    connectStep(7, 8, 0), connectStep(4, 8, 0), connectStep(3, 8, 0),
};
// clang-format on

}  // namespace

void buildRayMarchPipeline() {
  Engine& e = engine();
  if (e.secondPipeline) return;
  int width = renderWidth, height = renderHeight;
  PassPipeline* pipeline = new PassPipeline(width, height, {.colourCount = 1, .withDepth = true});
  for (const RayMarchPassRow& row : rayMarchPassRows) {
    switch (row.kind) {
      case PassKind::program:
        pipeline->addProgramPass(row.pass);
        break;
      case PassKind::glossyPyramid:
        pipeline->addPass(new GlossyPyramidPass(width, height, row.pass.scale));
        break;
      case PassKind::reflection:
        pipeline->addPass(new RayMarchReflectionPass(width, height, row.pass));
        break;
      case PassKind::lighting:
        pipeline->addPass(
            new RayMarchLightingPass(width, height, row.pass, *pipeline->passAt(gbufferPosition)));
        break;
    }
  }
  pipeline->rewire(rayMarchRewiring, sizeof rayMarchRewiring / sizeof rayMarchRewiring[0]);
  for (int32_t position : modePositions) pipeline->passAt(position)->setsPassIndex = true;
  e.secondPipeline = pipeline;
}
