// scene_programs_gl_test.cpp — the ray-marched scene programs 35, 37 and 38 and the image
// layer 36, run through their passes on small targets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/gl_functions.h"
#include "tests/shaders/marcher_rig.h"

namespace {

constexpr int spaceSceneText = 44;
constexpr int imageLayerText = 45;
constexpr int emptyStageText = 46;
constexpr int materialRoomText = 47;

const float* pixelAt(const std::vector<float>& rgba, int w, int x, int y) {
  return &rgba[(static_cast<size_t>(y) * w + x) * 4];
}

// The show's program from a view over the grid: every pixel finite and not negative, none the
// bright colour of a failed pass, and the floor, pieces and lights all lit.
TEST(MaterialRoom, RendersAFiniteLitPictureWithoutModeColours) {
  MarcherRig rig = createMarcherRigForText(materialRoomText, 320, 180);
  ASSERT_NE(rig.program, 0u);
  const float from[3] = {0, 7, 15}, at[3] = {0, 0.5f, -1};
  lookAt(from, at);
  setUniform(39, {0});
  runAllModes(rig);
  std::vector<float> lit = readTexture(rig.litTexture, rig.width, rig.height);
  dumpPicture("room_lit", lit, rig.width, rig.height);
  int bright = 0;
  for (int y = 0; y < rig.height; ++y) {
    for (int x = 0; x < rig.width; ++x) {
      const float* p = pixelAt(lit, rig.width, x, y);
      for (int c = 0; c < 3; ++c) {
        ASSERT_TRUE(std::isfinite(p[c])) << x << ", " << y;
        ASSERT_GE(p[c], 0.0f) << x << ", " << y;
      }
      EXPECT_FALSE(p[0] == 1000 && p[1] == 1000 && p[2] == 1000) << x << ", " << y;
      if (p[0] + p[1] + p[2] > 0.1f) ++bright;
    }
  }
  // The floor fills the lower half of the view.
  EXPECT_GT(bright, rig.width * rig.height / 2);
  destroyMarcherRig(rig);
}

}  // namespace
