// reflection_resolve_test.cpp — program 28 over a nine-level pyramid whose levels each hold one
// colour and one weight, so that the level it reads shows directly in the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/occlusion/filter_fixture.h"

namespace {

// Level 8 of 256 x 144 is still a texel, so all nine levels exist.
constexpr int width = 256, height = 144;
constexpr float far = 1000;
constexpr float surfaceDistance = 20;

// The colours are linear in k, so a blend of two levels still reveals the level read: red is a
// tenth of it. Alpha is 0 except in level 0, where buildPyramid puts the reflection distance.
Texel levelColour(int k) { return {0.1f * k, 1 - 0.1f * k, 0.05f * k, 0}; }
float levelWeight(int k) { return 0.3f + 0.07f * k; }
float reflectionDistance(int y) { return 5.0f + 3.0f * y; }  // level 0 alpha, per row
float roughness(int x) { return static_cast<float>(x) / (width - 1); }

double smoothstep(double a, double b, double x) {
  double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// The level the resolve reads for this roughness and distance pair, from its formulas.
double levelFor(double r, double reflection) {
  // A reflection nearer than the surface narrows the cone, and the next line pulls it back towards
  // r for rough surfaces. With r = 0.5 and reflection = 5, z is 0.125, then 0.3125, and the level
  // comes to about 5.35. Roughness 0 gives -0.5, so the caller has to clamp.
  double z = std::clamp(r * reflection / surfaceDistance, 0.0, r);
  z = z + (r - z) * r;
  double phi = std::atan(0.75 * z * z / 0.25);
  return 8 * std::pow(phi, 0.25) - 0.5;
}

// buildPyramid fills these by position, so the order of the fields must match its return
// statement.
struct Pyramid {
  GLuint colour = 0, normals = 0, gbufferColour = 0, gbufferMaterial = 0;
};

Pyramid buildPyramid() {
  std::vector<Image> colourLevels, normalLevels;
  for (int k = 1; k <= 8; ++k) {
    // Shifting 144 down by 8 gives 0, while a mip level is at least one texel high.
    int w = std::max(width >> k, 1), h = std::max(height >> k, 1);
    colourLevels.emplace_back(w, h, levelColour(k));
    normalLevels.emplace_back(w, h, Texel{0, 0, 1, levelWeight(k)});
  }
  Image colour0(width, height), normals0(width, height, Texel{0, 0, 1, levelWeight(0)});
  Image gbufferColour(width, height, Texel{0.5f, 0.5f, 0.5f, surfaceDistance}),
      gbufferMaterial(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Texel c = levelColour(0);
      c[3] = reflectionDistance(y);
      colour0.at(x, y) = c;
      gbufferMaterial.at(x, y) = {0, 0, 0, roughness(x)};
    }
  }
  return {uploadImage(colour0, colourLevels), uploadImage(normals0, normalLevels), uploadImage(gbufferColour),
          uploadImage(gbufferMaterial)};
}

class ReflectionResolveTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { startFilterTests({programReflectionResolve}); }

  Image resolve(float debugView) {
    Pyramid p = buildPyramid();
    // The glUniform calls below write to the program in use, so it has to be selected first.
    useBuiltIn(programReflectionResolve);
    gl.glUniform1f(11, far);
    gl.glUniform1f(24, debugView);
    gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
    Image out = runFullScreen(programReflectionResolve,
                              {p.colour, p.normals, p.gbufferColour, p.gbufferMaterial}, width, height)[0];
    GLuint textures[4] = {p.colour, p.normals, p.gbufferColour, p.gbufferMaterial};
    glDeleteTextures(4, textures);
    return out;
  }
};

// Samples every fifth column and seventh row, which includes column 255, where roughness is 1 and
// the level is about 7.96 at any distance. Expected colour and weight are blended between the two
// nearest levels, as trilinear filtering does.
TEST_F(ReflectionResolveTest, ReadsTheLevelOfTheReflectedConeWithItsConfidence) {
  Image out = resolve(0);
  double deepest = 0;
  for (int y = 0; y < height; y += 7) {
    for (int x = 0; x < width; x += 5) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      double r = roughness(x), reflection = reflectionDistance(y);
      double lod = std::clamp(levelFor(r, reflection), 0.0, 8.0);
      // Stopping at 7 keeps k + 1 within the nine levels; a lod of exactly 8 then becomes k = 7
      // with f = 1.
      int k = std::min(static_cast<int>(lod), 7);
      double f = lod - k;
      for (int c = 0; c < 3; ++c) {
        double expected = levelColour(k)[c] * (1 - f) + levelColour(k + 1)[c] * f;
        EXPECT_NEAR(out.at(x, y)[c], expected, 1.5e-3);
      }
      double z = std::clamp(r * reflection / surfaceDistance, 0.0, r);
      z = z + (r - z) * r;
      double weight = levelWeight(k) * (1 - f) + levelWeight(k + 1) * f;
      // Confidence fades out as the cone widens from 0.6 to 0.9 and as the reflection distance
      // goes from 100 to 800. The farthest sampled row, at 425, still keeps a little over half.
      double confidence = std::clamp(weight, 0.0, 1.0) * (1 - smoothstep(0.6, 0.9, z)) *
                          (1 - smoothstep(0.1 * far, 0.8 * far, reflection));
      EXPECT_NEAR(out.at(x, y)[3], confidence, 2e-3);
      deepest = std::max(deepest, lod);
    }
  }
  EXPECT_GT(deepest, 7.0) << "the roughest pixels reach the top of the pyramid";
  EXPECT_NEAR(out.at(0, 0)[0], levelColour(0)[0], 1e-4) << "a mirror reads level 0";
}

TEST_F(ReflectionResolveTest, DebugView5ShowsAPyramidLevelAndItsWeights) {
  Image out = resolve(5.3f);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.at(40, 70)[c], levelColour(3)[c], 1.5e-3);
  // The heat ramp of weight 0.51: (sqrt(t), t^3, max(sin(1.75 pi t), t^12)).
  double t = levelWeight(3);
  // For t = 0.51 the three channels are about 0.714, 0.133 and 0.331; the sine is the larger term
  // in the last one.
  EXPECT_NEAR(out.at(200, 70)[0], std::sqrt(t), 2e-3);
  EXPECT_NEAR(out.at(200, 70)[1], t * t * t, 2e-3);
  EXPECT_NEAR(out.at(200, 70)[2], std::clamp(std::max(std::sin(M_PI * 1.75 * t), std::pow(t, 12)), 0.0, 1.0),
              2e-3);
}

}  // namespace
