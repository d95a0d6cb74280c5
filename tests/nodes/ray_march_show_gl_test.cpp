// ray_march_show_gl_test.cpp — the built-in show's ray-march scenes with the real programs:
// each scene node, in the middle of its clip, draws a finite picture that is not black, and its
// G-buffer pass marches at most half the steps from the cone pre-pass's start that it would
// from the camera; whole frames are the same pixels whatever falls between their passes.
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
#include "nodes/scene_pipeline.h"
#include "passes/pass_pipeline.h"
#include "passes/pass_timing.h"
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
    createTestGlContext(sceneWidth, sceneHeight);
    buildBuiltInPrograms({programOcclusion, programOcclusionFilter, programFireflyFilter,
                          programReflectionFilter, programReflectionResolve, programMaterialRoom,
                          // The scene pipeline's, for whole frames.
                          programParticleSprites, programParticleSpritesAlt, programParticleReset,
                          programStarField, programTemporalAA, programMotionBlur, programDepthOfField1,
                          programDepthOfField2, programChromaticAberration, programRadialBlur,
                          programBloomChain, programEyeAdaptation, programStreakGlare2, programToneMap,
                          programCopy});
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

// What may happen between two passes of a frame, and must not change its picture.
enum class BetweenPasses { nothing, loadingRedraw, anotherActiveUnit };

// The window's pictures of frames of node n at the given show times, drawn as the main loop
// draws them, through both pipelines built afresh (cleared targets, no history, as after
// start-up), with what the variant puts between every two passes.
std::vector<std::vector<TestPixel>> framesOfFreshPipelines(uint32_t n, const std::vector<float>& times,
                                                           BetweenPasses between) {
  Engine& e = engine();
  delete e.scenePipeline;
  delete e.secondPipeline;
  e.scenePipeline = nullptr;
  e.secondPipeline = nullptr;
  buildScenePipeline();
  buildRayMarchPipeline();
  lastActiveNode = nullptr;
  previousShowTime = 0;
  frameIndex = 0;
  evaluateTracks(times.front());
  e.parameters.previous = e.parameters.current;

  const uint32_t savedInterval = loadingRedrawMilliseconds;
  loadingRedrawMilliseconds = between == BetweenPasses::loadingRedraw ? 0 : 3600 * 1000;
  if (between == BetweenPasses::anotherActiveUnit) {
    // The unit a scene's text layer or overlay leaves active, before and after every pass.
    passTimingHooks.beginPass = [](const void*, int32_t) { gl.glActiveTexture(GL_TEXTURE29); };
    passTimingHooks.endPass = [](const void*, int32_t) { gl.glActiveTexture(GL_TEXTURE29); };
  }
  std::vector<std::vector<TestPixel>> pictures;
  for (float t : times) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, sceneWidth, sceneHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    showTime = t;
    EXPECT_TRUE(dispatchFrame(t));
    EXPECT_EQ(lastActiveNode, e.nodes[n]);
    frameIndex += 1;
    e.parameters.previous = e.parameters.current;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    pictures.push_back(readPixels(0, 0, sceneWidth, sceneHeight));
  }
  passTimingHooks = {};
  loadingRedrawMilliseconds = savedInterval;
  return pictures;
}

int differingPixels(const std::vector<TestPixel>& a, const std::vector<TestPixel>& b) {
  int differing = 0;
  for (size_t i = 0; i < a.size(); ++i)
    differing += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a;
  return differing;
}

// A loading redraw falls between passes wherever a pass of a start-up frame took longer than
// its interval, so where it falls depends on the machine's load: the pictures must not.
TEST_F(RayMarchShowTest, FramesAreThePixelsTheyAreWhateverHappensBetweenTheirPasses) {
  const uint32_t n = 1;
  Node* node = engine().nodes[n];
  ASSERT_NE(dynamic_cast<RayMarchScene*>(node), nullptr);
  const float middle = 0.5f * (node->clip.start + node->clip.end);
  // Three frames a thirtieth of a second apart carry the passes' history into the last.
  const std::vector<float> times = {middle, middle + 0.0767f, middle + 0.1533f};
  const auto plain = framesOfFreshPipelines(n, times, BetweenPasses::nothing);
  const uint32_t stepBefore = loadStep;
  const auto redrawn = framesOfFreshPipelines(n, times, BetweenPasses::loadingRedraw);
  EXPECT_EQ(loadStep, stepBefore) << "redraws count no loading step";
  const auto otherUnit = framesOfFreshPipelines(n, times, BetweenPasses::anotherActiveUnit);
  const auto again = framesOfFreshPipelines(n, times, BetweenPasses::nothing);
  for (size_t f = 0; f < times.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(differingPixels(plain[f], redrawn[f]), 0) << "with a loading redraw between every two passes";
    EXPECT_EQ(differingPixels(plain[f], otherUnit[f]), 0) << "with unit 29 active at every pass";
    EXPECT_EQ(differingPixels(plain[f], again[f]), 0) << "drawn again";
  }
  int lit = 0;
  for (const TestPixel& p : plain.back()) lit += p.r + p.g + p.b > 30;
  EXPECT_GT(lit, sceneWidth * sceneHeight / 2) << "the frames show the scene";
}

}  // namespace
