// ray_march_show_gl_test.cpp — the built-in show's ray-march scenes with the real programs:
// each scene node, in the middle of its clip, draws a finite picture that is not black.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/project_loader.h"
#include "engine/track.h"
#include "gpu/environment_probe.h"
#include "gpu/render_target.h"
#include "nodes/camera.h"
#include "nodes/node_factories.h"
#include "nodes/ray_march_scene.h"
#include "shaders/program_ids.h"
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
// tracks and the camera are evaluated as a frame of the show does.
std::vector<float> renderSceneAt(uint32_t n, float t) {
  evaluateTracks(t);
  updateCamera();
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

}  // namespace
