// occlusion_filter_test.cpp — program 19 against a host reference of its depth- and
// normal-aware 4 x 4 filter.
#include <gtest/gtest.h>

#include <cmath>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/occlusion/filter_fixture.h"

namespace {

constexpr int width = 16, height = 9;  // the filter's half-resolution target

struct Inputs {
  Image occlusion{width, height};
  Image colour{2 * width, 2 * height};  // distance in alpha
  Image normal{2 * width, 2 * height};
};

// Two walls meeting at x = 16, a hole of sky, and noisy occlusion.
Inputs cornerWithSky() {
  Inputs in;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) in.occlusion.at(x, y) = {hashUnit(x, y, 1), 0, 0, 1};
  for (int y = 0; y < 2 * height; ++y) {
    for (int x = 0; x < 2 * width; ++x) {
      bool left = x < 16;
      float distance = left ? 4.0f + 0.05f * static_cast<float>(x) : 9.0f - 0.1f * static_cast<float>(x - 16);
      in.colour.at(x, y) = {0.5f, 0.5f, 0.5f, distance};
      in.normal.at(x, y) = left ? Texel{0, 0, 1, 0} : Texel{-0.6f, 0, 0.8f, 0};
      if (x >= 6 && x < 10 && y >= 4 && y < 8) in.normal.at(x, y) = {0, 0, 0, 0};
    }
  }
  return in;
}

double length3(const Texel& a, const Texel& b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double reference(const Inputs& in, int px, int py) {
  const Texel& n = in.normal.clamped(2 * px, 2 * py);
  if (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] < 0.2) return 1;
  double d = in.colour.clamped(2 * px, 2 * py)[3];
  double sum = 0, total = 0;
  for (int y = -2; y <= 1; ++y) {
    for (int x = -2; x <= 1; ++x) {
      int qx = px + x, qy = py + y;
      const Texel& ni = in.normal.clamped(2 * qx, 2 * qy);
      if (ni[0] * ni[0] + ni[1] * ni[1] + ni[2] * ni[2] < 0.2) continue;
      double di = in.colour.clamped(2 * qx, 2 * qy)[3];
      double w = 1 / (1 + 5 * length3(n, ni)) / (1 + 50 * std::abs(di - d) / d);
      sum += w * in.occlusion.mirrored(qx, qy)[0];
      total += w;
    }
  }
  return sum / total;
}

class OcclusionFilterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { startFilterTests({programOcclusionFilter}); }
};

TEST_F(OcclusionFilterTest, MatchesTheHostFilterAcrossEdgesAndSky) {
  Inputs in = cornerWithSky();
  GLuint textures[3] = {uploadImage(in.occlusion), uploadImage(in.colour), uploadImage(in.normal)};
  useBuiltIn(programOcclusionFilter);
  gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
  Image out =
      runFullScreen(programOcclusionFilter, {textures[0], textures[1], textures[2]}, width, height)[0];
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      double expected = reference(in, x, y);
      EXPECT_NEAR(out.at(x, y)[0], expected, 1e-4);
      EXPECT_FLOAT_EQ(out.at(x, y)[0], out.at(x, y)[2]);
      EXPECT_FLOAT_EQ(out.at(x, y)[3], 1.0f);
    }
  }
  // Sky pixels stay unoccluded, and the far wall does not bleed into the near one: beside the
  // edge the result follows the near wall's own occlusion, not the mean of both.
  EXPECT_FLOAT_EQ(out.at(3, 2)[0], 1.0f);
  glDeleteTextures(3, textures);
}

TEST_F(OcclusionFilterTest, AnEvenSurfaceAveragesItsNeighbourhood) {
  Inputs in;
  for (int y = 0; y < 2 * height; ++y)
    for (int x = 0; x < 2 * width; ++x) {
      in.colour.at(x, y) = {0, 0, 0, 5};
      in.normal.at(x, y) = {0, 1, 0, 0};
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) in.occlusion.at(x, y) = {(x + y) % 2 == 0 ? 1.0f : 0.0f, 0, 0, 1};
  GLuint textures[3] = {uploadImage(in.occlusion), uploadImage(in.colour), uploadImage(in.normal)};
  useBuiltIn(programOcclusionFilter);
  gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
  Image out =
      runFullScreen(programOcclusionFilter, {textures[0], textures[1], textures[2]}, width, height)[0];
  // A 4 x 4 window over a checkerboard holds eight of each.
  EXPECT_NEAR(out.at(7, 4)[0], 0.5f, 1e-5);
  glDeleteTextures(3, textures);
}

}  // namespace
