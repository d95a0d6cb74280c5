// marcher_passes_gl_test.cpp — the four passes of the ray marcher run on the analytic test
// scene over small targets: hits, misses, the floor, the forced floor, the skipped reflection
// pass and the mode colours of the output guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shell/gl_functions.h"
#include "tests/shaders/marcher_rig.h"
#include "tests/shaders/ray_reference.h"

namespace {

using Vec = RayVec;

constexpr int width = 64;
constexpr int height = 36;
constexpr float far = 1000.0f;

// The rig with the test scene, jitter off, and a camera looking from `from` at `at`.
struct PassesTest : testing::Test {
  MarcherRig rig;
  Vec from{0, 0, 0}, forward{0, 0, -1}, up{0, 1, 0}, right{1, 0, 0};

  void SetUp() override {
    rig = createMarcherRig(marcherTestProgramText(), width, height);
    ASSERT_NE(rig.program, 0u);
    setUniform(39, {0});
    look({0, 0, 0}, {0, 0, -1});
  }
  void TearDown() override { destroyMarcherRig(rig); }

  void look(Vec eye, Vec at) {
    const float f[3] = {static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z)};
    const float t[3] = {static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z)};
    lookAt(f, t);
    from = eye;
    forward = normalized(at - eye);
    right = normalized(cross(forward, {0, 1, 0}));
    up = cross(right, forward);
  }

  // The ray of pixel (x, y) at the default field of view of 60 degrees.
  Vec ray(int x, int y) const {
    double px = (2.0 * (x + 0.5) / width - 1) * width / height, py = 2.0 * (y + 0.5) / height - 1;
    return normalized(right * px + up * py + forward * (1 / std::tan(M_PI / 6)));
  }

  std::vector<float> output(int i) const { return readTexture(rig.gbufferTextures[i], width, height); }
  std::vector<float> lit() const { return readTexture(rig.litTexture, width, height); }
};

const float* at(const std::vector<float>& rgba, int x, int y) {
  return &rgba[(static_cast<size_t>(y) * width + x) * 4];
}

// The sphere of radius 1 at (0, 0, -5): where its ray meets it clearly, the G-buffer holds a
// distance within the pixel footprint in front of the surface, the sphere's normal and the
// depth of that point; where the ray clearly misses, the far distance and depth 1.
TEST_F(PassesTest, SphereHitsLieWithinThePixelFootprint) {
  runMode(rig, 1);
  runMode(rig, 2);
  std::vector<float> g0 = output(0), g1 = output(1), g3 = output(3);
  std::vector<float> depth(static_cast<size_t>(width) * height);
  glBindTexture(GL_TEXTURE_2D, rig.gbufferDepth);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const double pixelAngle = std::tan(0.5 * 3.1415 * 60 / 180) / height;
  int hits = 0, misses = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      Vec dir = ray(x, y);
      double t = sphereHit(from, dir, {0, 0, -5}, 1);
      // How far the ray passes from the centre, in pixel footprints beyond the radius.
      Vec toCentre = Vec{0, 0, -5} - from;
      double along = dot(toCentre, dir);
      double passing = std::sqrt(dot(toCentre, toCentre) - along * along);
      double margin = (passing - 1) / (pixelAngle * along);
      if (t < noHit && margin < -3) {
        ++hits;
        EXPECT_LE(at(g0, x, y)[3], t + 1e-4);
        EXPECT_GE(at(g0, x, y)[3], t - 3 * pixelAngle * t);
        Vec point = from + dir * at(g0, x, y)[3];
        Vec normal = normalized(point - Vec{0, 0, -5});
        const float* n = at(g3, x, y);
        EXPECT_GT(n[0] * normal.x + n[1] * normal.y + n[2] * normal.z, 0.999);
        EXPECT_NEAR(at(g1, x, y)[3], 0.0f, 1e-6);  // metallic of the plain material
        double dp = dot(point - from, forward);
        double m = -(10000.0 + 0.1) / (10000.0 - 0.1), k = -2 * 10000.0 * 0.1 / (10000.0 - 0.1);
        EXPECT_NEAR(depth[static_cast<size_t>(y) * width + x], 0.5 * (-m * dp + k) / dp + 0.5, 1e-6);
      } else if (margin > 12) {
        ++misses;
        EXPECT_EQ(at(g0, x, y)[3], far);
        EXPECT_EQ(depth[static_cast<size_t>(y) * width + x], 1.0f);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(at(g3, x, y)[c], 0.0f);
      }
    }
  }
  EXPECT_GT(hits, 30);
  EXPECT_GT(misses, 1000);
}

// An empty scene with the scene sky as the miss source: every pixel holds the far distance and
// lights as the sky (with fog too thin to see).
TEST_F(PassesTest, AMissedRayIsFarAndShadedAsTheSky) {
  gl.glUniform1i(300, 2);
  setUniform(34, {1});
  setUniform(19, {100});
  runAllModes(rig);
  std::vector<float> g0 = output(0), colour = lit();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(at(g0, x, y)[3], far);
      ASSERT_FLOAT_EQ(at(colour, x, y)[0], 0.25f);
      ASSERT_FLOAT_EQ(at(colour, x, y)[1], 0.5f);
      ASSERT_FLOAT_EQ(at(colour, x, y)[2], 0.75f);
    }
  }
}

// Looking down over the floor at a sphere that stands half through it: where the plane comes
// first the ray is floor at exactly the plane distance, with the floor's normal and colour.
TEST_F(PassesTest, ARayReachingThePlaneFirstIsFloorAtExactlyThePlaneDistance) {
  setUniform(304, {1});
  setUniform(301, {0, 0.2f, -6});
  look({0, 2, 0}, {0, 0, -6});
  runMode(rig, 1);
  runMode(rig, 2);
  std::vector<float> g0 = output(0), g3 = output(3);
  int floor = 0, sphere = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      Vec dir = ray(x, y);
      double plane = dir.y < 0 ? from.y / -dir.y : noHit;
      double ball = sphereHit(from, dir, {0, 0.2, -6}, 1);
      // Rays that graze the sphere within a few pixel footprints may stop on it.
      Vec toCentre = Vec{0, 0.2, -6} - from;
      double along = dot(toCentre, dir);
      bool grazing =
          std::sqrt(dot(toCentre, toCentre) - along * along) < 1 + 3 * along * std::tan(M_PI / 6) / height;
      if (plane < ball - 0.05 && plane < far && (!grazing || ball < noHit)) {
        ++floor;
        EXPECT_NEAR(at(g0, x, y)[3], plane, 1e-5 * plane);  // float rays near the horizon
        EXPECT_EQ(at(g3, x, y)[0], 0.0f);
        EXPECT_EQ(at(g3, x, y)[1], 1.0f);
        EXPECT_EQ(at(g3, x, y)[2], 0.0f);
        EXPECT_FLOAT_EQ(at(g0, x, y)[0], 0.3f);
      } else if (ball < plane - 0.05) {
        ++sphere;
        EXPECT_LT(at(g0, x, y)[3], ball + 1e-4);
        EXPECT_GT(at(g0, x, y)[3], ball * (1 - 4 * std::tan(M_PI / 6) / height));
        EXPECT_FLOAT_EQ(at(g0, x, y)[0], 0.5f);
      }
    }
  }
  EXPECT_GT(floor, 500);
  EXPECT_GT(sphere, 20);
}

// With location 42 set the same view holds only floor: the sphere is passed through, rays
// that point up miss.
TEST_F(PassesTest, Location42PutsEveryRayOnTheFloor) {
  setUniform(304, {1});
  setUniform(301, {0, 0.5f, -6});
  setUniform(42, {1});
  look({0, 1, 0}, {0, 0.8, -6});
  runMode(rig, 1);
  runMode(rig, 2);
  std::vector<float> g0 = output(0), g3 = output(3);
  int floor = 0, sky = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      Vec dir = ray(x, y);
      double plane = dir.y < 0 ? from.y / -dir.y : noHit;
      if (plane < far) {
        ++floor;
        EXPECT_NEAR(at(g0, x, y)[3], plane, 1e-5 * plane);  // float rays near the horizon
        EXPECT_EQ(at(g3, x, y)[1], 1.0f);
      } else if (dir.y > 0) {
        ++sky;
        EXPECT_EQ(at(g0, x, y)[3], far);
      }
    }
  }
  EXPECT_GT(floor, 300);
  EXPECT_GT(sky, 300);
}

// A metal sphere before a bright sky reflects it; with location 36 at 0 the reflection pass
// writes nothing and the lighting ignores whatever the reflection texture holds.
TEST_F(PassesTest, Location36AtZeroSkipsTheReflectionPassWithWeightZero) {
  setUniform(34, {1});
  setUniform(307, {1});
  setUniform(305, {2, 3, 4});
  runMode(rig, 1);
  runMode(rig, 2);
  runMode(rig, 5);
  std::vector<float> reflection = readTexture(rig.reflectionTexture, width / 2, height / 2);
  int seen = 0;
  for (float v : reflection) seen += v > 0.1f;
  EXPECT_GT(seen, 20) << "the reflection pass sees the sky in the sphere";
  // The reflection texture keeps that picture while the lighting runs with weight 0...
  setUniform(36, {0});
  runMode(rig, 8);
  std::vector<float> withStale = lit();
  // ... and the picture is the one lit with an empty reflection texture.
  runMode(rig, 5);
  std::vector<float> skipped = readTexture(rig.reflectionTexture, width / 2, height / 2);
  for (float v : skipped) ASSERT_EQ(v, 0.0f);
  runMode(rig, 8);
  std::vector<float> withEmpty = lit();
  EXPECT_EQ(withStale, withEmpty);
  // With weight 1 the stale picture does reach the lit sphere.
  setUniform(36, {1});
  runMode(rig, 5);
  runMode(rig, 8);
  EXPECT_NE(lit(), withEmpty);
}

// The guard: a colour that is negative or not finite turns into the bright colour of its mode.
TEST_F(PassesTest, NegativeOrNonFiniteColoursShowAsTheModeColour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float centre[2] = {width / 2, height / 2};
  struct Case {
    const char* what;
    float colour[3], emission[3], sky[3];
    int mode;
    float expected[3];
  } cases[] = {
      {"negative base colour in the G-buffer", {-1, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, 2, {0, 1000, 0}},
      {"NaN base colour in the G-buffer", {nan, 0.5f, 0.5f}, {0, 0, 0}, {0, 0, 0}, 2, {0, 1000, 0}},
      {"negative emission when lit", {0.5f, 0.5f, 0.5f}, {-5, 0, 0}, {0, 0, 0}, 8, {1000, 1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUniform(306, {c.colour[0], c.colour[1], c.colour[2]});
    setUniform(303, {c.emission[0], c.emission[1], c.emission[2]});
    runAllModes(rig);
    std::vector<float> picture = c.mode == 2 ? output(0) : lit();
    const float* p = at(picture, static_cast<int>(centre[0]), static_cast<int>(centre[1]));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], c.expected[k]);
  }
  // A sky that is not finite or negative: white where the lighting shows it, black in the
  // reflection pass, which sees it in the sphere.
  setUniform(306, {0.5f, 0.5f, 0.5f});
  setUniform(303, {0, 0, 0});
  setUniform(34, {1});
  for (float bad : {nan, -1.0f}) {
    SCOPED_TRACE(bad);
    setUniform(305, {bad, 0.5f, 0.5f});
    runAllModes(rig);
    std::vector<float> picture = lit();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(at(picture, 0, 0)[k], 1000.0f);
    std::vector<float> reflection = readTexture(rig.reflectionTexture, width / 2, height / 2);
    for (float v : reflection) ASSERT_TRUE(v >= 0 && std::isfinite(v));
  }
}

}  // namespace
