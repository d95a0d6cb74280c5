// probe_filter_gl_test.cpp — the probe filter on small cubes with known environments: a
// constant one stays constant in both modes, and a linear one is spread by the GGX lobe of each
// roughness as a host integration of the same sample distribution predicts.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "gpu/render_target.h"
#include "shaders/stage_texts.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"
#include "tests/support/gl_test_context.h"

namespace {

constexpr int fullScreenText = 1, probeFilterText = 8;
constexpr int sampleScaleLocation = 10, modeLocation = 20;
constexpr int sourceSize = 128, faceSize = 16;

using Vec3 = std::array<double, 3>;

Vec3 normalized(Vec3 v) {
  double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The direction of texel (s, t) of cube face f, by GL's cube-map conventions.
Vec3 texelDirection(int f, double s, double t) {
  double sc = 2 * s - 1, tc = 2 * t - 1;
  switch (f) {
    case 0:
      return normalized({1, -tc, -sc});
    case 1:
      return normalized({-1, -tc, sc});
    case 2:
      return normalized({sc, 1, tc});
    case 3:
      return normalized({sc, -1, -tc});
    case 4:
      return normalized({sc, -tc, 1});
    default:
      return normalized({-sc, -tc, -1});
  }
}

// A mipmapped RGBA16F cube whose radiance is environment(direction).
GLuint environmentCube(const std::function<Vec3(const Vec3&)>& environment) {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  std::vector<float> texels(sourceSize * sourceSize * 4);
  for (int f = 0; f < 6; ++f) {
    for (int t = 0; t < sourceSize; ++t)
      for (int s = 0; s < sourceSize; ++s) {
        Vec3 c = environment(texelDirection(f, (s + 0.5) / sourceSize, (t + 0.5) / sourceSize));
        float* texel = &texels[(t * sourceSize + s) * 4];
        texel[0] = float(c[0]), texel[1] = float(c[1]), texel[2] = float(c[2]), texel[3] = 1;
      }
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA16F, sourceSize, sourceSize, 0, GL_RGBA,
                 GL_FLOAT, texels.data());
  }
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  return cube;
}

struct Face {
  Vec3 forward, up;
};
// The +Z face of a probe: its up points down, as in every side face.
const Face plusZ = {{0, 0, 1}, {0, -1, 0}};
// The +Y face, whose frame is not its own transpose.
const Face plusY = {{0, 1, 0}, {0, 0, 1}};

// The direction the filter gathers around at pixel (x, y) of a face, from the bottom row.
Vec3 pixelDirection(const Face& face, int x, int y) {
  Vec3 local =
      normalized({(x + 0.5 - faceSize / 2.0) / faceSize, (y + 0.5 - faceSize / 2.0) / faceSize, -0.5});
  Vec3 right = normalized(cross(face.forward, face.up));
  Vec3 d;
  for (int k = 0; k < 3; ++k) d[k] = right[k] * local[0] + face.up[k] * local[1] - face.forward[k] * local[2];
  return normalized(d);
}

class ProbeFilter : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    createTestGlContext();
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    program = buildTestProgram(
        {{GL_VERTEX_SHADER, stageTexts[fullScreenText]}, {GL_FRAGMENT_SHADER, stageTexts[probeFilterText]}});
  }

  // One face of the filter's output as floats, bottom row first.
  static std::vector<std::array<float, 4>> filter(GLuint source, const Face& face, float roughness,
                                                  float mode, float sampleScale) {
    EXPECT_NE(program, 0u);
    RenderTarget target;
    create(target, faceSize, faceSize, 1, true, false);
    bind(target);
    glViewport(0, 0, faceSize, faceSize);
    gl.glUseProgram(program);
    gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, source);
    gl.glUniform2f(pixelSizeLocation, 1.0f / faceSize, 1.0f / faceSize);
    gl.glUniform1f(timeLocation, roughness);
    gl.glUniform3f(cameraForwardLocation, float(face.forward[0]), float(face.forward[1]),
                   float(face.forward[2]));
    gl.glUniform3f(cameraUpLocation, float(face.up[0]), float(face.up[1]), float(face.up[2]));
    gl.glUniform1f(sampleScaleLocation, sampleScale);
    gl.glUniform1f(modeLocation, mode);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 3);
    std::vector<std::array<float, 4>> pixels(faceSize * faceSize);
    glReadPixels(0, 0, faceSize, faceSize, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    unbind(target);
    destroy(target);
    return pixels;
  }

  static GLuint program;
};

GLuint ProbeFilter::program = 0;

// The weighted mean of cos(theta) over the filter's sample distribution for roughness r: theta
// is u (or sqrt(u) above 0.4) times a right angle for u uniform in 0..1, weighted by
// cos(theta) × GGX(cos(theta), r), times theta as well up to 0.4.
double meanCosine(double r) {
  r = std::fmin(std::fmax(r, 0.1), 0.999);
  double sum = 0, weights = 0;
  const int steps = 20000;
  for (int k = 0; k < steps; ++k) {
    double u = (k + 0.5) / steps;
    double theta = (r > 0.4 ? std::sqrt(u) : u) * M_PI / 2;
    double c = std::cos(theta);
    double f = (c * r * r - c) * c + 1;
    double w = c * (r * r / (f * f)) * (r <= 0.4 ? theta : 1.0);
    sum += w * c;
    weights += w;
  }
  return sum / weights;
}

TEST_F(ProbeFilter, AConstantEnvironmentStaysConstantInBothModes) {
  GLuint source = environmentCube([](const Vec3&) { return Vec3{0.3, 0.6, 0.9}; });
  for (float mode : {0.0f, 1.0f})
    for (float roughness : {0.1f, 0.5f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", roughness " << roughness);
      for (const auto& p : filter(source, plusZ, roughness, mode, 0.2f)) {
        ASSERT_NEAR(p[0], 0.3, 2e-3);
        ASSERT_NEAR(p[1], 0.6, 2e-3);
        ASSERT_NEAR(p[2], 0.9, 2e-3);
        ASSERT_EQ(p[3], 1.0f);
      }
    }
  glDeleteTextures(1, &source);
}

TEST_F(ProbeFilter, TheSpecularModeSpreadsALinearEnvironmentByTheLobeOfItsRoughness) {
  // Radiance 0.5 + 0.5 cos of the angle to the axis: the lobe's mean direction scales the
  // cosine term by the mean of cos(theta), the same for every pixel.
  const Vec3 axis = normalized({0.3, -0.5, 0.8});
  GLuint source = environmentCube([&](const Vec3& d) {
    double v = 0.5 + 0.5 * dot(d, axis);
    return Vec3{v, v, v};
  });
  double previousSpread = 1.0;
  for (float roughness : {0.1f, 0.3f, 0.5f, 0.9f}) {
    SCOPED_TRACE(testing::Message() << "roughness " << roughness);
    const double spread = meanCosine(roughness);
    std::vector<std::array<float, 4>> pixels = filter(source, plusZ, roughness, 0.0f, 1.0f);
    double worst = 0, total = 0;
    for (int y = 0; y < faceSize; ++y)
      for (int x = 0; x < faceSize; ++x) {
        double expected = 0.5 + 0.5 * spread * dot(pixelDirection(plusZ, x, y), axis);
        double error = std::fabs(pixels[y * faceSize + x][0] - expected);
        worst = std::fmax(worst, error);
        total += error;
      }
    EXPECT_LT(total / (faceSize * faceSize), 0.01);
    EXPECT_LT(worst, 0.04);
    EXPECT_LT(spread, previousSpread);
    previousSpread = spread;
  }
  glDeleteTextures(1, &source);
}

TEST_F(ProbeFilter, EachPixelLooksAlongItsOwnDirectionOfTheFace) {
  // A sharp filter of an environment that is bright only where z > 0: seen by the +Y face, whose
  // up is +z, that is the upper half of the face.
  GLuint source = environmentCube([](const Vec3& d) {
    double v = d[2] > 0 ? 1.0 : 0.0;
    return Vec3{v, v, v};
  });
  std::vector<std::array<float, 4>> pixels = filter(source, plusY, 0.1f, 0.0f, 0.05f);
  for (int y = 0; y < faceSize; ++y)
    for (int x = 0; x < faceSize; ++x) {
      Vec3 d = pixelDirection(plusY, x, y);
      EXPECT_EQ(d[2] > 0, y >= faceSize / 2);
      // The lobe's long tails reach across the edge: only the side each pixel is on is clear.
      const float value = pixels[y * faceSize + x][0];
      if (d[2] > 0.2) {
        EXPECT_GT(value, 0.8f) << "pixel " << x << "," << y;
      } else if (d[2] < -0.2) {
        EXPECT_LT(value, 0.2f) << "pixel " << x << "," << y;
      }
    }
  glDeleteTextures(1, &source);
}

}  // namespace
