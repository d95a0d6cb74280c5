// ray_march_show_gl_test.cpp — the built-in show's ray-march scenes with the real programs:
// each scene node, in the middle of its clip, draws a finite picture that is not black, and its
// G-buffer pass marches at most half the steps from the cone pre-pass's start that it would
// from the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/binding_table.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/project_loader.h"
#include "engine/track.h"
#include "gpu/environment_probe.h"
#include "gpu/render_target.h"
#include "nodes/camera.h"
#include "nodes/node_factories.h"
#include "nodes/ray_march_pipeline.h"
#include "nodes/ray_march_scene.h"
#include "passes/pass_pipeline.h"
#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"
#include "tests/gpu/gl_inspect/built_in_programs.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int sceneWidth = 320, sceneHeight = 180;

class RayMarchShowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    buildBuiltInPrograms({programOcclusion, programOcclusionFilter, programFireflyFilter,
                          programReflectionFilter, programReflectionResolve, programMaterialRoom});
    renderWidth = sceneWidth;
    renderHeight = sceneHeight;
    firstLoadingFrame = false;
    loadingHolds = false;
    loadingTotal = 1000;
    startEngine(engineStartup(builtinProjectStreams()));
    createDefaultProbe();
  }
};

// RGBA floats of the scene drawn by node n at show time t into a fresh float target, after the
// tracks and the camera are evaluated as a frame of the show does; adjust, when given, then
// changes the parameter bank.
std::vector<float> renderSceneAt(uint32_t n, float t,
                                 const std::function<void(DynArray<float>&)>& adjust = {}) {
  evaluateTracks(t);
  updateCamera();
  if (adjust) adjust(engine().parameters.current);
  Node* node = engine().nodes[n];
  RenderTarget frame;
  create(frame, sceneWidth, sceneHeight, 1, true, true);
  bind(frame);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  node->renderScene(t - node->clip.start, t, false);
  std::vector<float> rgba(static_cast<size_t>(sceneWidth) * sceneHeight * 4);
  glReadPixels(0, 0, sceneWidth, sceneHeight, GL_RGBA, GL_FLOAT, rgba.data());
  unbind(frame);
  destroy(frame);
  return rgba;
}

TEST_F(RayMarchShowTest, EverySceneNodeDrawsAFinitePictureThatIsNotBlackInTheMiddleOfItsClip) {
  int scenes = 0;
  for (uint32_t n = 0; n < engine().nodes.count; ++n) {
    auto* node = dynamic_cast<RayMarchScene*>(engine().nodes[n]);
    if (!node) continue;
    ++scenes;
    SCOPED_TRACE("node " + std::to_string(n));
    ASSERT_EQ(node->program, programMaterialRoom);
    float middle = 0.5f * (node->clip.start + node->clip.end);
    std::vector<float> rgba = renderSceneAt(n, middle);
    int finite = 0, lit = 0;
    double sum = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      bool ok = std::isfinite(rgba[i]) && std::isfinite(rgba[i + 1]) && std::isfinite(rgba[i + 2]);
      finite += ok;
      if (!ok) continue;
      double luminance = 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
      sum += luminance;
      lit += luminance > 0.01;
    }
    const int pixels = sceneWidth * sceneHeight;
    EXPECT_EQ(finite, pixels);
    EXPECT_GT(lit, pixels / 2) << "most pixels carry light";
    EXPECT_GT(sum / pixels, 0.02) << "mean luminance";
  }
  EXPECT_EQ(scenes, 11);
}

// The bank slot that the binding table uploads to a float uniform of the program.
uint32_t boundSlot(int32_t program, int location) {
  for (int i = 0; i < bindingCounts[program]; ++i) {
    const UniformBinding& row = bindingRows[bindingOffsets[program] + i];
    if (row.location == location && row.componentCount == 1) return static_cast<uint32_t>(row.firstSlot);
  }
  ADD_FAILURE() << "program " << program << " binds no float parameter to location " << location;
  return 0;
}

// The debug views that put the G-buffer march's step count in output 0's colour: rays that start
// where the cone pre-pass says, and rays that start at the fallback start.
constexpr float stepsFromCone = 10, stepsFromFallbackStart = 11;

// Mean distance evaluations per pixel of node n's G-buffer march at show time t under that
// debug view. The program reports the steps as the march's relative iterations times the
// budget: i for a march that ended in step i, which evaluated the field i + 1 times, and the
// whole budget for one that ran out of steps.
struct MarchEvaluations {
  double mean = 0;
  double budget = 0;  // the scene's step budget at that moment
};
MarchEvaluations marchEvaluations(uint32_t n, float t, float view) {
  const int32_t program = programMaterialRoom;
  double budget = 0;
  renderSceneAt(n, t, [&](DynArray<float>& bank) {
    bank[boundSlot(program, marchDebugViewLocation)] = view;
    if (view == stepsFromFallbackStart) bank[boundSlot(program, marchFallbackStartLocation)] = 0;
    budget = std::floor(bank[boundSlot(program, marchBudgetLocation)]);  // the program's int()
  });
  const RenderTarget& gbuffer = *engine().secondPipeline->passAt(gbufferPosition)->target;
  EXPECT_EQ(gbuffer.width, sceneWidth);
  EXPECT_EQ(gbuffer.height, sceneHeight);
  std::vector<float> rgba(static_cast<size_t>(gbuffer.width) * gbuffer.height * 4);
  glBindTexture(GL_TEXTURE_2D, colourTexture(gbuffer, 0));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
  double sum = 0;
  int outside = 0;  // pixels whose count is no count of steps
  for (size_t i = 0; i < rgba.size(); i += 4) {
    double steps = std::round(rgba[i]);
    outside += !(steps >= 0 && steps <= budget && std::abs(rgba[i] - steps) < 0.01);
    sum += std::min(steps + 1, budget);
  }
  EXPECT_EQ(outside, 0) << "pixels whose output 0 holds no step count from 0 to " << budget;
  return {sum / static_cast<double>(rgba.size() / 4), budget};
}

// The cone pre-pass pays for itself where it counts: the full-resolution march starts close
// enough to the surface to need at most half the field evaluations, on every scene. At 320 x 180
// each pre-pass pixel spans four times the angle it does at 1280 x 720, so its cones stop
// earlier than in the show, and the saving here is the smaller one.
TEST_F(RayMarchShowTest, TheConePrePassHalvesTheGBufferMarchOfEveryScene) {
  int scenes = 0;
  std::printf("%-6s %8s %8s %16s %16s %7s\n", "node", "beat", "budget", "from cone", "from 0", "ratio");
  for (uint32_t n = 0; n < engine().nodes.count; ++n) {
    auto* node = dynamic_cast<RayMarchScene*>(engine().nodes[n]);
    if (!node) continue;
    ++scenes;
    SCOPED_TRACE("node " + std::to_string(n));
    float middle = 0.5f * (node->clip.start + node->clip.end);
    MarchEvaluations cone = marchEvaluations(n, middle, stepsFromCone);
    MarchEvaluations start = marchEvaluations(n, middle, stepsFromFallbackStart);
    double fromCone = cone.mean, fromStart = start.mean, budget = cone.budget;
    std::printf("%-6u %8.2f %8.0f %16.2f %16.2f %7.3f\n", n, middle, budget, fromCone, fromStart,
                fromCone / fromStart);
    EXPECT_GT(fromStart, 1.0) << "the march from 0 takes steps";
    EXPECT_LE(fromCone, 0.5 * fromStart) << "mean field evaluations per pixel, from the cone and from 0";
  }
  EXPECT_EQ(scenes, 11);
}

}  // namespace
