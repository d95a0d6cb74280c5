// reflection_filter_test.cpp — program 29, the level filter of the glossy pyramid, at level 0
// (from the pass inputs) and above (from a level with weights) against a host reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/occlusion/filter_fixture.h"

namespace {

// Compares a shader pass with the same filter computed on the CPU, pixel by pixel. The images from
// scene are uploaded for the shader and also passed to reference, so both sides start from the
// same texels. For each pixel reference rebuilds the view ray, weighs a centre sample and four
// half-pixel taps, and returns the filtered reflection and the mean normal with its weight. From
// level 1 up, the alpha of the normals joins in as an input weight.
constexpr int width = 16, height = 9;  // the level being written

V3 unitOrZero(V3 v) {
  double l = std::sqrt(dot(v, v));
  return l > 1e-6 ? (1 / l) * v : V3{0, 0, 0};
}
V3 reflect(V3 d, V3 n) { return d - 2 * dot(n, d) * n; }
V3 rgb(const Texel& t) { return {t[0], t[1], t[2]}; }

// The test sends position, forward, up and fov to the shader as literals and takes only frame from
// here, so a change to those four must be repeated there.
struct Camera {
  V3 position{0.5, 1.5, 4}, forward{0, -0.2, -0.98}, up{0, 1, 0};
  double fov = 50;
  int frame = 13;
  bool jitter = true;
};

// Scaled by 2^-32, the mirrored bits become a fraction below 1: 33 has bits 0 and 5 set, which
// land on 31 and 26 and give 1/2 + 1/64 = 0.515625.
uint32_t reverseBits(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

double ggx(double NdotH, double alpha) {
  double a2 = alpha * alpha, d = (NdotH * a2 - NdotH) * NdotH + 1;
  return a2 / (d * d);
}

struct Inputs {
  Image reflection, normals, colour, material;
};

struct Result {
  Texel filtered, mean;
};

Result reference(const Inputs& in, const Camera& camera, float level, int px, int py) {
  double u = (px + 0.5) / width, v = (py + 0.5) / height;
  double sx = (u * 2 - 1) * width / height, sy = v * 2 - 1;
  if (camera.jitter) {
    // The multiplier is odd, so 64 successive frames visit each value of g once; frame 13 gives
    // 33. Adding 1/64 centres the offsets, which stay within half a G-buffer pixel either way.
    uint32_t g = (static_cast<uint32_t>(camera.frame) * 0x6c978965u) & 63u;
    sx += (g / 64.0 * 2 - 1 + 1 / 64.0) / in.colour.height;
    sy += (reverseBits(g) * std::ldexp(1.0, -32) * 2 - 1 + 1 / 64.0) / in.colour.height;
  }
  // right keeps its length of about 0.98, because up is not perpendicular to forward; normalising
  // it would bend the expected ray.
  V3 forward = unitOrZero(camera.forward), right = cross(forward, camera.up);
  double tanHalf = std::tan(camera.fov * M_PI / 360);
  V3 local = unitOrZero({sx, sy, -1 / tanHalf});
  V3 d = unitOrZero(local.x * right + local.y * camera.up + (-local.z) * forward);

  bool upper = level >= 1;
  Texel centreNormal = sampleBilinear(in.normals, u, v);
  V3 nc = unitOrZero(rgb(centreNormal));
  V3 rc = reflect(d, nc);
  double dc = std::max<double>(sampleBilinear(in.colour, u, v)[3], 1e-6);
  // A roughness of 0 would make ggx divide 0 by 0 where the normals agree.
  double rho = std::max<double>(0.05, sampleBilinear(in.material, u, v)[3]);
  // A centre of 2 and four taps of at most 1 make a full total of 6, the divisor behind the mean's
  // alpha.
  double centreWeight = upper ? 2 * centreNormal[3] : 2;
  Texel c = sampleBilinear(in.reflection, u, v);
  double sum[4], total = centreWeight;
  for (int k = 0; k < 4; ++k) sum[k] = centreWeight * c[k];
  V3 normalSum = centreWeight * nc;
  const double offsets[4][2] = {{-0.5, 0}, {0.5, 0}, {0, -0.5}, {0, 0.5}};
  for (const auto& o : offsets) {
    double tu = u + o[0] / width, tv = v + o[1] / height;
    Texel tapNormal = sampleBilinear(in.normals, tu, tv);
    V3 ni = unitOrZero(rgb(tapNormal));
    // The lobe peaks at 1/alpha^2, above 1, so the clamp gives full weight until the reflections
    // are about 11 degrees apart at roughness 0.2 and about 39 at 0.8.
    double w = clamp01(ggx(dot(reflect(d, ni), rc), rho * rho));
    if (upper) w *= tapNormal[3];
    double di = sampleBilinear(in.colour, tu, tv)[3];
    // The difference is relative to the centre, so the weight is not symmetric: a tap at 7.95 gets
    // 0 beside a centre at 3.85 but 0.66 beside one at 12.
    w *= clamp01(1 - std::abs(di - dc) / dc / 1.0);
    Texel ci = sampleBilinear(in.reflection, tu, tv);
    for (int k = 0; k < 4; ++k) sum[k] += w * ci[k];
    normalSum = normalSum + w * ni;
    total += w;
  }
  Result r{};
  if (!(total > 0)) return r;
  for (int k = 0; k < 4; ++k) r.filtered[k] = static_cast<float>(sum[k] / (total + 0.001));
  V3 n = unitOrZero(normalSum);
  r.mean = {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z),
            static_cast<float>(total / 6)};
  return r;
}

// A floor whose normals wobble, a wall behind it at another distance, a rough patch; the
// G-buffer at twice the size of the level, as at level 0 of the half-resolution pyramid.
Inputs scene(int gbufferScale, bool weights) {
  int gw = width * gbufferScale, gh = height * gbufferScale;
  Inputs in{Image(width, height), Image(gw, gh), Image(gw, gh), Image(gw, gh)};
  if (weights) in.normals = Image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      in.reflection.at(x, y) = {hashUnit(x, y, 1) * 4, hashUnit(x, y, 2), hashUnit(x, y, 3),
                                20 + 10 * hashUnit(x, y, 4)};
  for (int y = 0; y < gh; ++y) {
    for (int x = 0; x < gw; ++x) {
      bool wall = y > gh / 2;
      in.colour.at(x, y) = {0.5f, 0.5f, 0.5f, wall ? 12.0f : 3.0f + 0.1f * static_cast<float>(y)};
      in.material.at(x, y) = {0, 0, 0, x > gw / 2 && !wall ? 0.8f : 0.2f};
    }
  }
  for (int y = 0; y < in.normals.height; ++y) {
    for (int x = 0; x < in.normals.width; ++x) {
      bool wall = y > in.normals.height / 2;
      float wobble = 0.3f * (hashUnit(x, y, 5) - 0.5f);
      Texel n = wall ? Texel{wobble, 0, 1, 0} : Texel{wobble, 1, 0.2f * wobble, 0};
      if (weights) n[3] = 0.2f + 0.8f * hashUnit(x, y, 6);
      in.normals.at(x, y) = n;
    }
  }
  return in;
}

class ReflectionFilterTest : public testing::TestWithParam<float> {
 protected:
  static void SetUpTestSuite() { startFilterTests({programReflectionFilter}); }
};

// reference sees the level only through level >= 1, so 1 tests that boundary and 4 must give the
// same picture.
INSTANTIATE_TEST_SUITE_P(Levels, ReflectionFilterTest, testing::Values(0.0f, 1.0f, 4.0f));

TEST_P(ReflectionFilterTest, BothOutputsMatchTheHostReference) {
  float level = GetParam();
  bool upper = level >= 1;
  Inputs in = scene(upper ? 1 : 2, upper);
  Camera camera;
  GLuint textures[4] = {uploadImage(in.reflection), uploadImage(in.normals), uploadImage(in.colour),
                        uploadImage(in.material)};
  useBuiltIn(programReflectionFilter);
  gl.glUniform3f(cameraPositionLocation, 0.5f, 1.5f, 4.0f);
  gl.glUniform3f(cameraForwardLocation, 0.0f, -0.2f, -0.98f);
  gl.glUniform3f(cameraUpLocation, 0.0f, 1.0f, 0.0f);
  gl.glUniform1f(rayFieldOfViewLocation, 50.0f);
  gl.glUniform1f(10, 1.0f);
  gl.glUniform1f(39, 1.0f);
  gl.glUniform1i(frameIndexLocation, camera.frame);
  gl.glUniform1f(levelLocation, level);
  gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
  std::vector<Image> out = runFullScreen(
      programReflectionFilter, {textures[0], textures[1], textures[2], textures[3]}, width, height, 2);
  int partial = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y << " level " << level);
      Result expected = reference(in, camera, level, x, y);
      for (int c = 0; c < 4; ++c) {
        // The reflection's alpha is in the twenties, so this tolerance grows with the value; the
        // mean stays near 1 and needs none of that.
        EXPECT_NEAR(out[0].at(x, y)[c], expected.filtered[c], 2e-3 * (1 + std::abs(expected.filtered[c])));
        EXPECT_NEAR(out[1].at(x, y)[c], expected.mean[c], 2e-3);
      }
      float weight = out[1].at(x, y)[3] * 6;
      // At level 0 a total of 2 means no tap counted and 6 means all did; between them some were
      // cut. Higher levels also scale by the stored weights, so the count proves nothing there.
      if (weight > 2.2f && weight < 5.8f) ++partial;
    }
  }
  if (!upper) {
    EXPECT_GT(partial, 10) << "the lobe and distance weights must cut some taps down, not just all or none";
  }
  glDeleteTextures(4, textures);
}

}  // namespace
