// text_layer_programs_test.cpp — programs 16 (copy) and 17 (cubic B-spline resample of a
// 1024 x 1024 grid) on small textures against host references, bad values shown as yellow.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "gpu/program_table.h"
#include "gpu/render_target.h"
#include "passes/pass.h"
#include "shell/gl_functions.h"
#include "tests/support/gl_test_context.h"
#include "tests/text/text_test_programs.h"

namespace {

// Each test fills a float texture, draws one program over it into a float target, reads the pixels
// back and compares them with values computed on the CPU. floatTexture makes the input, which the
// test deletes after run has drawn and read back. The copy program is checked at equal and at half
// size, the resampling program against bSpline. Both must turn NaN into opaque yellow, and the
// copy infinity too. The GL context has to exist before the programs are built, which the fixture
// does once for the suite.
struct Rgba {
  float r, g, b, a;
};

GLuint floatTexture(int width, int height, const std::vector<Rgba>& texels, GLint filter = GL_LINEAR) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
  // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete and could not be sampled properly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // Clamping matches the index clamping in bSpline; repeating would mix in texels from the
  // opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// Runs program over source into a size x size float target; returns its pixels, bottom row first.
std::vector<Rgba> run(int program, GLuint source, int size) {
  RenderTarget target;
  create(target, size, size, 1, true, false);
  bind(target);
  // Pixels the draw misses stay transparent black, which is neither yellow nor, in most tests, the
  // expected colour.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  useProgram(program);
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, source);
  drawFullScreen();
  gl.glUseProgram(0);
  std::vector<Rgba> pixels(static_cast<size_t>(size) * size);
  // Reads from the target that is still bound, so this has to come before unbind and destroy.
  glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, pixels.data());
  unbind(target);
  destroy(target);
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

// Exact comparison works because 0 and 1 have exact half-float values.
bool isYellow(const Rgba& p) { return p.r == 1 && p.g == 1 && p.b == 0 && p.a == 1; }

class TextLayerProgramsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Building programs needs a current context and loaded GL functions, so the order matters.
    createTestGlContext(64, 64);
    buildTextLayerPrograms();
  }
};

TEST_F(TextLayerProgramsTest, CopyReproducesItsInputAndShowsBadValuesAsYellow) {
  const int size = 8;
  std::mt19937 random(16);
  // Between 1 and 2 half floats lie 2^-10, about 0.00098, apart, so storing these values stays
  // within the 0.002 allowed below.
  std::uniform_real_distribution<float> value(-2, 2);
  std::vector<Rgba> texels(size * size);
  for (Rgba& t : texels) t = {value(random), value(random), value(random), value(random)};
  // The bad values sit in red, blue and alpha of separate texels, so a check that looks at red
  // alone would fail.
  texels[9] = {std::nanf(""), 0, 0, 1};
  texels[20] = {0, 0, INFINITY, 1};
  texels[33] = {0, 0, 0, std::nanf("")};
  // Nearest texels: a linear read at a texel's centre still multiplies its neighbour by 0,
  // which turns a neighbouring NaN into NaN.
  GLuint source = floatTexture(size, size, texels, GL_NEAREST);
  std::vector<Rgba> out = run(16, source, size);
  glDeleteTextures(1, &source);
  for (int i = 0; i < size * size; ++i) {
    if (i == 9 || i == 20 || i == 33) {
      EXPECT_TRUE(isYellow(out[i])) << i;
      continue;
    }
    // The target stores half floats.
    EXPECT_NEAR(out[i].r, texels[i].r, 2e-3) << i;
    EXPECT_NEAR(out[i].g, texels[i].g, 2e-3) << i;
    EXPECT_NEAR(out[i].b, texels[i].b, 2e-3) << i;
    EXPECT_NEAR(out[i].a, texels[i].a, 2e-3) << i;
  }
}

TEST_F(TextLayerProgramsTest, CopyAtHalfSizeAveragesFourTexels) {
  const int size = 16;
  std::vector<Rgba> texels(size * size);
  // Red and green average 0.5 in every 2 x 2 block; blue differs from block to block and so shows
  // whether the right four texels were read.
  for (int i = 0; i < size * size; ++i)
    texels[i] = {float(i % 2), float((i / size) % 2), float(i % 5) / 4, 1};
  GLuint source = floatTexture(size, size, texels);
  // At half size each output centre falls on a corner shared by four texels, where linear
  // filtering weighs them equally. Output column 3 samples at 3.5 / 8 * 16 = 7, between texels 6
  // and 7.
  std::vector<Rgba> out = run(16, source, size / 2);
  glDeleteTextures(1, &source);
  for (int y = 0; y < size / 2; ++y)
    for (int x = 0; x < size / 2; ++x) {
      float r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const Rgba& t = texels[(2 * y + dy) * size + 2 * x + dx];
          r += t.r / 4;
          g += t.g / 4;
          b += t.b / 4;
        }
      const Rgba& p = out[y * size / 2 + x];
      EXPECT_NEAR(p.r, r, 5e-3);
      EXPECT_NEAR(p.g, g, 5e-3);
      EXPECT_NEAR(p.b, b, 5e-3);
    }
}

// The cubic B-spline of the 1024 x 1024 grid at uv, texels clamped to the edge.
Rgba bSpline(const std::vector<Rgba>& texels, float u, float v) {
  const int n = 1024;
  auto weights = [](double x, double w[4]) {
    // The four weights sum to 1 for x from 0 to 1: x = 0 gives 1/6, 4/6, 1/6, 0 and x = 0.5 gives
    // 1/48, 23/48, 23/48, 1/48.
    w[0] = (-x * x * x + 3 * x * x - 3 * x + 1) / 6;
    w[1] = (3 * x * x * x - 6 * x * x + 4) / 6;
    w[2] = (-3 * x * x * x + 3 * x * x + 3 * x + 1) / 6;
    w[3] = x * x * x / 6;
  };
  // Texel centres lie at half steps, so subtracting 0.5 makes u = 0.5 / 1024 land exactly on texel
  // 0.
  double px = u * n - 0.5, py = v * n - 0.5;
  double cx = std::floor(px), cy = std::floor(py);
  double wx[4], wy[4];
  weights(px - cx, wx);
  weights(py - cy, wy);
  double sum[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // The footprint runs from one texel before the base to two after it; at base 0 the first
      // index is -1 and becomes 0.
      int x = std::clamp(static_cast<int>(cx) - 1 + i, 0, n - 1);
      int y = std::clamp(static_cast<int>(cy) - 1 + j, 0, n - 1);
      const Rgba& t = texels[y * n + x];
      double w = wx[i] * wy[j];
      sum[0] += w * t.r;
      sum[1] += w * t.g;
      sum[2] += w * t.b;
      sum[3] += w * t.a;
    }
  return {float(sum[0]), float(sum[1]), float(sum[2]), float(sum[3])};
}

TEST_F(TextLayerProgramsTest, BicubicUpsampleMatchesTheBSplineOfTheGrid) {
  const int n = 1024, size = 48;
  std::mt19937 random(17);
  std::uniform_real_distribution<float> value(0, 1);
  std::vector<Rgba> texels(n * n);
  for (Rgba& t : texels) t = {value(random), value(random), value(random), 1};
  // Smooth ramps as well, where the B-spline reproduces the ramp itself.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) texels[y * n + x].b = float(x) / n;
  GLuint source = floatTexture(n, n, texels);
  std::vector<Rgba> out = run(17, source, size);
  glDeleteTextures(1, &source);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Samples at the centre of the output pixel, where the full-screen draw evaluates it too.
      Rgba expected = bSpline(texels, (x + 0.5f) / size, (y + 0.5f) / size);
      const Rgba& p = out[y * size + x];
      // Bilinear weights are quantised by the texture unit.
      EXPECT_NEAR(p.r, expected.r, 0.01) << x << ", " << y;
      EXPECT_NEAR(p.g, expected.g, 0.01) << x << ", " << y;
      // Neighbouring texels of the blue ramp differ by only 1/1024, so imprecise filter weights
      // matter far less than in the random channels, and the tolerance can be tighter.
      EXPECT_NEAR(p.b, expected.b, 0.003) << x << ", " << y;
      EXPECT_NEAR(p.a, 1.0f, 2e-3);
    }
}

TEST_F(TextLayerProgramsTest, BicubicUpsampleShowsNaNInItsFootprintAsYellow) {
  const int n = 1024, size = 32;
  std::vector<Rgba> texels(n * n, Rgba{0.25f, 0.5f, 0.75f, 1});
  // Output pixel (5, 7) reads texels 174-177 across and 238-241 down its centre.
  texels[240 * n + 176] = {std::nanf(""), 0, 0, 1};
  GLuint source = floatTexture(n, n, texels);
  std::vector<Rgba> out = run(17, source, size);
  glDeleteTextures(1, &source);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Rgba& p = out[y * size + x];
      // The centre of column 5 is 5.5 * 32 - 0.5 = 175.5, giving texels 174 to 177; row 7 gives
      // 239.5 and 238 to 241. Neighbouring outputs are 32 texels away, so their footprints miss
      // the NaN.
      if (x == 5 && y == 7) {
        EXPECT_TRUE(isYellow(p));
      } else {
        // The weights sum to 1, so a constant grid comes back unchanged.
        EXPECT_NEAR(p.r, 0.25f, 2e-3) << x << ", " << y;
        EXPECT_NEAR(p.b, 0.75f, 2e-3) << x << ", " << y;
      }
    }
}

}  // namespace
