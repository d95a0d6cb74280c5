// reprojection_gl_test.cpp — the camera reprojection of anti-aliasing (program 33) and motion
// blur (program 26) against a host reference of the same rays: the motion a pixel's scene point
// made between the two cameras shows as the anti-aliasing's motion memory, and as the length
// of the motion blur's smear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 normalized(V3 a) { return a * (1 / std::sqrt(dot(a, a))); }

struct Camera {
  V3 position, forward, up;
};

constexpr double fieldOfView = 60;
const double pi = std::acos(-1.0);

// The uv where the previous camera saw the point at distance d on the current camera's ray
// through uv: rays through ndc * (aspect, 1) at depth 1 / tan(fov / 2) along forward.
void previousUv(const Camera& now, const Camera& before, double u, double v, double d, double aspect,
                double seen[2]) {
  const double t = std::tan(fieldOfView * pi / 360);
  V3 right = normalized(cross(now.forward, now.up));
  V3 ray = normalized(right * ((2 * u - 1) * aspect) + now.up * (2 * v - 1) + now.forward * (1 / t));
  V3 point = now.position + ray * d;
  V3 rightBefore = normalized(cross(before.forward, before.up));
  V3 offset = point - before.position;
  double z = dot(offset, before.forward);
  seen[0] = dot(offset, rightBefore) / (z * t) / aspect * 0.5 + 0.5;
  seen[1] = dot(offset, before.up) / (z * t) * 0.5 + 0.5;
}

void setCameras(const Camera& now, const Camera& before) {
  gl.glUniform3f(cameraPositionLocation, now.position.x, now.position.y, now.position.z);
  gl.glUniform3f(cameraForwardLocation, now.forward.x, now.forward.y, now.forward.z);
  gl.glUniform3f(cameraUpLocation, now.up.x, now.up.y, now.up.z);
  gl.glUniform3f(previousPositionLocation, before.position.x, before.position.y, before.position.z);
  gl.glUniform3f(previousForwardLocation, before.forward.x, before.forward.y, before.forward.z);
  gl.glUniform3f(previousUpLocation, before.up.x, before.up.y, before.up.z);
  gl.glUniform1f(rasterFieldOfViewLocation, static_cast<float>(fieldOfView));
}

// A camera turned by yaw about the up axis and pitch about its right axis, both in degrees.
Camera turned(V3 position, double yaw, double pitch) {
  double a = yaw * pi / 180, b = pitch * pi / 180;
  V3 forward = {std::sin(a) * std::cos(b), std::sin(b), -std::cos(a) * std::cos(b)};
  V3 right = {std::cos(a), 0, std::sin(a)};
  return {position, forward, cross(right, forward)};
}

struct MotionCase {
  const char* name;
  Camera before;
  float distance;
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

const Camera current = turned({1, 1, 1}, 0, 0);

class AntiAliasingMotion : public testing::TestWithParam<MotionCase> {};

INSTANTIATE_TEST_SUITE_P(Cameras, AntiAliasingMotion,
                         testing::Values(MotionCase{"Still", current, 5},
                                         MotionCase{"SmallYaw", turned({1, 1, 1}, 0.2, 0), 5},
                                         MotionCase{"PitchAndYaw", turned({1, 1, 1}, -0.1, 0.15), 5},
                                         MotionCase{"SidestepNear", turned({1.02, 1, 1}, 0, 0), 2},
                                         MotionCase{"LargeTurnClamps", turned({1, 1, 1}, 3, 0), 5}),
                         [](const testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

// With no motion remembered, the new memory is twice the motion amount: ten times the summed
// screen motion (in screen heights) of the pixel's point, at most 1.
TEST_P(AntiAliasingMotion, TheMotionMemoryFollowsTheReprojectedPoint) {
  const MotionCase& k = GetParam();
  const int width = 32, height = 18;
  const double aspect = static_cast<double>(width) / height;
  HarnessImage picture(width, height), history(width, height);
  picture.fill(0.4f, 0.3f, 0.2f, k.distance);
  history.fill(0.4f, 0.3f, 0.2f, 0);
  GLuint program = buildBuiltInProgram(programTemporalAA);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  setCameras(current, k.before);
  GLuint textures[2] = {createInputTexture(picture), createInputTexture(history)};
  std::vector<HarnessImage> out =
      drawFullScreen(program, width, height, 2, {{0, textures[0]}, {1, textures[1]}});
  ASSERT_EQ(out.size(), 2u);
  for (int y = 2; y < height - 2; y += 3) {
    for (int x = 2; x < width - 2; x += 3) {
      double u = (x + 0.5) / width, v = (y + 0.5) / height, seen[2];
      previousUv(current, k.before, u, v, k.distance, aspect, seen);
      double amount = std::clamp((std::abs(u - seen[0]) * aspect + std::abs(v - seen[1])) * 10, 0.0, 1.0);
      EXPECT_NEAR(out[1].at(x, y)[3], 2 * amount, 2e-3 + 1e-3 * amount) << "pixel " << x << ", " << y;
      // One colour everywhere, in the picture and its history: it stays as it is.
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[0].at(x, y)[ch], picture.at(x, y)[ch], 1e-5);
      EXPECT_FLOAT_EQ(out[0].at(x, y)[3], k.distance);
    }
  }
  glDeleteTextures(2, textures);
  gl.glDeleteProgram(program);
}

// A one-pixel line smeared by a camera turn: ten samples over 0.9 of the motion, centred on
// the pixel, so the line's light spreads over that width and none is lost.
TEST(MotionBlur, ALineSmearsOverNineTenthsOfItsScreenMotion) {
  const int width = 128, height = 64, line = 64;
  const double aspect = static_cast<double>(width) / height;
  HarnessImage picture(width, height);
  picture.fill(0, 0, 0, 5);
  for (int y = 0; y < height; ++y) picture.at(line, y)[0] = 1;
  const Camera before = turned({1, 1, 1}, 10, 0);
  GLuint program = buildBuiltInProgram(programMotionBlur);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  setCameras(current, before);
  GLuint texture = createInputTexture(picture);
  std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{0, texture}});
  ASSERT_EQ(out.size(), 1u);

  double seen[2];
  previousUv(current, before, (line + 0.5) / width, 0.5, 5, aspect, seen);
  const double smear = 0.9 * std::abs((line + 0.5) / width - seen[0]) * width;  // pixels
  ASSERT_GT(smear, 6) << "the turn moves the line far enough to see the smear";
  double light = 0;
  int first = width, last = -1;
  for (int x = 0; x < width; ++x) {
    float r = out[0].at(x, height / 2)[0];
    light += r;
    if (r > 1e-4f) {
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  EXPECT_NEAR(light, 1.0, 0.1) << "the line's light is spread, not lost";
  EXPECT_NEAR(last - first + 1, smear, 2.5) << "from " << first << " to " << last;
  EXPECT_LE(first, line);
  EXPECT_GE(last, line);
  glDeleteTextures(1, &texture);
  gl.glDeleteProgram(program);
}

}  // namespace
