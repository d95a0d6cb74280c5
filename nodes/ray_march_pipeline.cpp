// ray_march_pipeline.cpp — the passes of the ray-march pipeline and their wiring, as tables.
#include "nodes/ray_march_pipeline.h"

#include "engine/engine.h"
#include "passes/glossy_pyramid_pass.h"
#include "passes/pass_pipeline.h"
#include "passes/program_pass.h"
#include "shaders/program_ids.h"
#include "shell/show_globals.h"

namespace {

enum class PassKind { mode, program, glossyPyramid };

// One position after the buffer at position 0.
struct RayMarchPassRow {
  PassKind kind = PassKind::mode;
  int32_t program = 0;  // program passes only; mode passes get the node's program every frame
  float scale = 1;
  int colourCount = 0;
  bool withDepth = false;
};

constexpr RayMarchPassRow modePass(float scale, int colourCount, bool depth = false) {
  return {.kind = PassKind::mode, .scale = scale, .colourCount = colourCount, .withDepth = depth};
}
constexpr RayMarchPassRow programPass(int32_t program, float scale, int colourCount) {
  return {.kind = PassKind::program, .program = program, .scale = scale, .colourCount = colourCount};
}
constexpr RayMarchPassRow glossyPyramid(float scale) {
  return {.kind = PassKind::glossyPyramid, .scale = scale};
}

constexpr bool withDepth = true;

// Positions 1 to 8, in order, with their inputs after the rewiring below (position.output).
// clang-format off
constexpr RayMarchPassRow rayMarchPassRows[] = {
    modePass(8, 1),                             // 1 cone pre-pass, mode 1   0.0
    modePass(1, 4, withDepth),                  // 2 G-buffer, mode 2        1.0
    programPass(programOcclusion, 2, 1),        // 3 ambient occlusion       2.0 2.1
    programPass(programOcclusionFilter, 2, 1),  // 4 occlusion filter        3.0 2.0 2.1
    modePass(2, 1),                             // 5 reflection, mode 5      2.0 2.1
    programPass(programFireflyFilter, 2, 1),    // 6 firefly suppression     5.0
    glossyPyramid(2),                           // 7 glossy pyramid          6.0 2.1 2.0 2.2
    modePass(1, 0),                             // 8 lighting, mode 8        2.0 2.1 2.2 2.3 7.0 4.0 3.0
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
  PassPipeline* pipeline = new PassPipeline(width, height, 1, false);
  for (const RayMarchPassRow& row : rayMarchPassRows) {
    switch (row.kind) {
      case PassKind::mode:
        pipeline->addModePass(row.scale, row.colourCount, false, false, row.withDepth);
        break;
      case PassKind::program:
        pipeline->addProgramPass(row.program, row.scale, row.colourCount, false, false, row.withDepth);
        break;
      case PassKind::glossyPyramid:
        pipeline->addPass(new GlossyPyramidPass(width, height, row.scale));
        break;
    }
  }
  pipeline->rewire(rayMarchRewiring, sizeof rayMarchRewiring / sizeof rayMarchRewiring[0]);
  for (int32_t position : modePositions) pipeline->passAt(position)->setsPassIndex = true;
  e.secondPipeline = pipeline;
}
