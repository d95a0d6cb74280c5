// scene_programs_gl_test.cpp — the ray-marched scene programs 35, 37 and 38 and the image
// layer 36, run through their passes on small targets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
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

// With location 1001 at 0.5 or more the tube and ring emitters leave the picture, while the
// same lights still light the floor: looking along the warm tube, its glowing pixels go and the
// floor's lit colour stays.
TEST(MaterialRoom, TheCaptureSwitchRemovesTheVisibleEmittersButNotTheirLight) {
  MarcherRig rig = createMarcherRigForText(materialRoomText, 96, 54);
  ASSERT_NE(rig.program, 0u);
  const float from[3] = {18, 12, 9}, at[3] = {18, 8, 0};
  lookAt(from, at);
  setUniform(39, {0});
  setUniform(36, {0});  // no reflections, which would show the emitters on the floor
  setUniform(38, {0});  // no bump, whose derivatives see the emitter's pixels beside the floor
  std::vector<float> emission[2], distance[2], lit[2];
  for (int capture = 0; capture < 2; ++capture) {
    setUniform(1001, {static_cast<float>(capture)});
    runAllModes(rig);
    emission[capture] = readTexture(rig.gbufferTextures[2], rig.width, rig.height);
    distance[capture] = readTexture(rig.gbufferTextures[0], rig.width, rig.height);
    lit[capture] = readTexture(rig.litTexture, rig.width, rig.height);
  }
  dumpPicture("room_tube", lit[0], rig.width, rig.height);
  std::vector<float> normals = readTexture(rig.gbufferTextures[3], rig.width, rig.height);
  int tube[2] = {0, 0}, floor = 0;
  for (int y = 0; y < rig.height; ++y) {
    for (int x = 0; x < rig.width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      for (int capture = 0; capture < 2; ++capture) {
        const float* e = pixelAt(emission[capture], rig.width, x, y);
        if (e[0] > 1000 && e[1] > 300) ++tube[capture];  // the warm tube's (2000, 600, 20)
      }
      const float* n = pixelAt(normals, rig.width, x, y);
      if (n[1] == 1.0f &&
          pixelAt(distance[0], rig.width, x, y)[3] == pixelAt(distance[1], rig.width, x, y)[3]) {
        ++floor;
        const float* a = pixelAt(lit[0], rig.width, x, y);
        const float* b = pixelAt(lit[1], rig.width, x, y);
        EXPECT_GT(a[0] + a[1] + a[2], 1e-4f);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-5f * (1 + a[c]));
      }
    }
  }
  EXPECT_GT(tube[0], 50);
  EXPECT_EQ(tube[1], 0);
  EXPECT_GT(floor, 200);
  destroyMarcherRig(rig);
}

constexpr float planetCentre[3] = {-500, 0, 4500};

// The space scene with no fog and a far distance beyond the planet.
MarcherRig spaceScene() {
  MarcherRig rig = createMarcherRigForText(spaceSceneText, 64, 36);
  setUniform(39, {0});
  setUniform(11, {100000});
  setUniform(27, {0, 0, 0});
  return rig;
}

// Looks down at a point of the ring plane in planet-centred coordinates (hx, hz) from 300
// above it.
void lookDownAt(float hx, float hz) {
  const float from[3] = {planetCentre[0] + hx, 300, planetCentre[2] + hz};
  const float at[3] = {planetCentre[0] + hx, 0, planetCentre[2] + hz - 30};
  lookAt(from, at);
}

// Looking down at the rings a pixel either stops on the ring plane at exactly its distance or,
// where the band has no dust, passes through to the empty space below; both happen.
TEST(SpaceScene, RingsStopOnTheirPlaneOrLetTheRayThrough) {
  MarcherRig rig = spaceScene();
  ASSERT_NE(rig.program, 0u);
  lookDownAt(0, 6000);
  runMode(rig, 1);
  runMode(rig, 2);
  std::vector<float> g0 = readTexture(rig.gbufferTextures[0], rig.width, rig.height);
  std::vector<float> g3 = readTexture(rig.gbufferTextures[3], rig.width, rig.height);
  int ring = 0, through = 0;
  for (int y = 0; y < rig.height; ++y) {
    for (int x = 0; x < rig.width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      const float d = pixelAt(g0, rig.width, x, y)[3];
      if (d == 100000.0f) {
        ++through;
      } else {
        ++ring;
        // The plane 300 below, seen at up to 50 degrees off the axis in the corners.
        EXPECT_GE(d, 299.0f);
        EXPECT_LE(d, 560.0f);
        EXPECT_EQ(pixelAt(g3, rig.width, x, y)[1], 1.0f);
      }
    }
  }
  EXPECT_GT(ring, 100);
  EXPECT_GT(through, 100);
  destroyMarcherRig(rig);
}

// Ring dust behind the planet, in its shadow, is black; in the sun it is lit.
TEST(SpaceScene, ARingPointInThePlanetsShadowIsBlack) {
  MarcherRig rig = spaceScene();
  ASSERT_NE(rig.program, 0u);
  for (float hz : {-6000.0f, 6000.0f}) {
    SCOPED_TRACE(hz);
    lookDownAt(0, hz);
    runAllModes(rig);
    std::vector<float> g0 = readTexture(rig.gbufferTextures[0], rig.width, rig.height);
    std::vector<float> lit = readTexture(rig.litTexture, rig.width, rig.height);
    int ring = 0;
    for (int y = 0; y < rig.height; ++y) {
      for (int x = 0; x < rig.width; ++x) {
        if (pixelAt(g0, rig.width, x, y)[3] == 100000.0f) continue;
        ++ring;
        const float* p = pixelAt(lit, rig.width, x, y);
        if (hz < 0) {
          for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c], 0.0f) << x << ", " << y;
        } else {
          EXPECT_GT(p[0] + p[1] + p[2], 0.01f) << x << ", " << y;
        }
      }
    }
    EXPECT_GT(ring, 100);
  }
  destroyMarcherRig(rig);
}

// The image layer in mode 3 writes the picture's alpha as grey emission, and as the colour of
// output 0 scaled by location 501 at distance 10; mode 0 writes the picture's colour.
TEST(ImageLayer, ModeThreeWritesTheAlphaAsGreyEmission) {
  GLuint program = buildBuiltInProgram(36);
  ASSERT_NE(program, 0u);
  HarnessImage picture(4, 4);
  picture.fill(0.2f, 0.4f, 0.6f, 0.7f);
  GLuint texture = createInputTexture(picture);
  gl.glUseProgram(program);
  for (float mode : {3.0f, 7.0f, 0.0f}) {
    SCOPED_TRACE(mode);
    gl.glUniform1f(500, mode);
    gl.glUniform1f(501, 2.0f);
    std::vector<HarnessImage> outputs = drawFullScreen(program, 8, 8, 4, {{31, texture}});
    ASSERT_EQ(outputs.size(), 4u);
    const float* colour = outputs[0].at(3, 5);
    const float* emission = outputs[2].at(3, 5);
    const float expected[3] = {mode == 0 ? 0.2f : 0.7f, mode == 0 ? 0.4f : 0.7f, mode == 0 ? 0.6f : 0.7f};
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(emission[c], expected[c]);
      EXPECT_FLOAT_EQ(colour[c], 2 * expected[c]);
    }
    EXPECT_EQ(emission[3], 1.0f);
    EXPECT_EQ(colour[3], 20.0f);
    EXPECT_EQ(outputs[1].at(3, 5)[2], 1.0f);
  }
  glDeleteTextures(1, &texture);
  gl.glUseProgram(0);
  gl.glDeleteProgram(program);
}

}  // namespace
