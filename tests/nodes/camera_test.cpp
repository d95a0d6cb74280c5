// camera_test.cpp — the scene camera: orthonormalising forward and up, and the shake's axes,
// order and noise arguments against a hand-worked rotation.
#include "nodes/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "shell/show_globals.h"

namespace {

constexpr double degrees = M_PI / 180;

class CameraTest : public testing::Test {
 protected:
  void SetUp() override {
    ParameterBank& bank = engine().parameters;
    if (bank.current.count < 400) {
      ParameterDesc desc;
      desc.componentCount = 400;
      for (int i = 0; i < 400; ++i) desc.defaults.push(0.0f);
      bank.addParameter(desc);
    }
    for (float& value : bank.current) value = 0;
  }

  static void setCamera(Vec3 forward, Vec3 up) {
    float* v = engine().parameters.current.items;
    v[21] = forward.x, v[22] = forward.y, v[23] = forward.z;
    v[24] = up.x, v[25] = up.y, v[26] = up.z;
  }
  static Vec3 forward() {
    const float* v = engine().parameters.current.items;
    return {v[21], v[22], v[23]};
  }
  static Vec3 up() {
    const float* v = engine().parameters.current.items;
    return {v[24], v[25], v[26]};
  }
};

void expectNear(Vec3 actual, double x, double y, double z) {
  EXPECT_NEAR(actual.x, x, 1e-5);
  EXPECT_NEAR(actual.y, y, 1e-5);
  EXPECT_NEAR(actual.z, z, 1e-5);
}

struct OrthonormalCase {
  Vec3 forward, up;
  Vec3 expectedForward, expectedUp;
};

TEST_F(CameraTest, WithoutShakeForwardIsNormalisedAndUpMadePerpendicularToIt) {
  const OrthonormalCase cases[] = {
      {{0, 0, -1}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, -1}, {0, 2, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, -3}, {0, 1, -1}, {0, 0, -1}, {0, 1, 0}},
      // Forward parallel to up: the side vector is zero, normalised to (1, 0, 0), and up becomes
      // cross((1, 0, 0), forward).
      {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 2}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const OrthonormalCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "forward " << c.forward.x << "," << c.forward.y << "," << c.forward.z
                                    << " up " << c.up.x << "," << c.up.y << "," << c.up.z);
    setCamera(c.forward, c.up);
    engine().parameters.current[18] = 5;
    updateCamera();
    expectNear(forward(), c.expectedForward.x, c.expectedForward.y, c.expectedForward.z);
    expectNear(up(), c.expectedUp.x, c.expectedUp.y, c.expectedUp.z);
    EXPECT_EQ(engine().parameters.current[18], 5.0f) << "no other slot changes";
    EXPECT_EQ(engine().parameters.current[27], 0.0f);
  }
}

TEST_F(CameraTest, AnAmplitudeOfZeroLeavesAnOrthonormalCameraExactlyAsItIs) {
  setCamera({0, 0, -1}, {0, 1, 0});
  showTime = 17.5f;
  engine().parameters.current[343] = 3;
  updateCamera();
  EXPECT_EQ(forward().x, 0.0f);
  EXPECT_EQ(forward().y, 0.0f);
  EXPECT_EQ(forward().z, -1.0f);
  EXPECT_EQ(up().x, 0.0f);
  EXPECT_EQ(up().y, 1.0f);
  EXPECT_EQ(up().z, 0.0f);
  showTime = 0;
}

TEST_F(CameraTest, ShakePitchesForwardAndUpTogetherThenYawsForwardAboutTheNewUp) {
  setCamera({0, 0, -1}, {0, 1, 0});
  showTime = 7.25f;
  engine().parameters.current[342] = 10;   // degrees
  engine().parameters.current[343] = 0.5;  // per beat
  updateCamera();

  float t = 3.625f;
  double pitch = 10.0 * fractalNoise(t) * degrees;
  double yaw = 10.0 * (fractalNoise(23348.2625f) + fractalNoise(2349.625f)) * degrees;
  // Side = cross(up, forward) = (-1, 0, 0); a positive angle turns clockwise about its axis, so
  // the pitch lifts forward toward +y. Both yaws turn about the pitched up, which forward is
  // perpendicular to: together one turn by their sum, with no roll.
  expectNear(up(), 0, std::cos(pitch), std::sin(pitch));
  expectNear(forward(), std::sin(yaw), std::sin(pitch) * std::cos(yaw), -std::cos(pitch) * std::cos(yaw));
  EXPECT_NE(pitch, 0.0);
  EXPECT_NE(yaw, 0.0);
  showTime = 0;
}

}  // namespace
