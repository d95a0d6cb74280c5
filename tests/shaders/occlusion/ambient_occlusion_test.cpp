// ambient_occlusion_test.cpp — program 31 on the G-buffer of a floor meeting a wall, against a
// host reference of its horizon search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/occlusion/filter_fixture.h"

namespace {

// Casts rays on the host to fill a small G-buffer with distances and normals, runs the occlusion
// program over it, and checks each output pixel against a double-precision horizon search. One
// Settings value drives the scene, the uniforms and the host search, so a case changes all three
// together. pixelRay turns pixels into rays both when the scene is written and when the search
// rebuilds surface points, which makes a stored distance lead back to the same point. The last
// test replaces the scene with a bare floor.
constexpr int width = 32, height = 18;  // the half-resolution target
constexpr int gbufferWidth = 2 * width, gbufferHeight = 2 * height;
// Marks sky in the colour image's alpha and is also sent as uniform 15, so scene and program agree
// on it.
constexpr double far = 1000;

// fov is the full vertical angle in degrees. radius is a scene length, or a count of
// half-resolution pixels when radiusInPixels is set.
struct Settings {
  V3 camera{0.3, 1.0, 2.5}, forward{0, -0.35, -0.937}, up{0, 1, 0};
  double fov = 60, radius = 0.6, steps = 6, directions = 5, orthoBlend = 0, orthoScale = 100;
  bool radiusInPixels = false;
};

struct Ray {
  V3 origin, direction;
};

// Takes G-buffer pixel coordinates, with texel centres at .5. The direction is unit length, so a
// ray parameter is also a distance.
Ray pixelRay(const Settings& s, double gx, double gy) {
  double sx = (gx / gbufferWidth * 2 - 1) * gbufferWidth / gbufferHeight, sy = gy / gbufferHeight * 2 - 1;
  V3 forward = normalize(s.forward), right = cross(forward, s.up);
  double tanHalf = std::tan(s.fov * M_PI / 360);
  // tanHalf is the tangent of half the field of view: at 60 degrees local z is -1.73, and sy = 1
  // lies 30 degrees above the axis.
  V3 local = normalize({sx, sy, -1 / tanHalf});
  V3 perspective = normalize(local.x * right + local.y * s.up + (-local.z) * forward);
  double h = 0.5 * tanHalf * s.orthoScale;
  V3 orthoOrigin = s.camera + (h * sx) * right + (h * sy) * s.up;
  double b = s.orthoBlend;
  return {(1 - b) * s.camera + b * orthoOrigin,
          normalize((1 - clamp01(b)) * perspective + clamp01(b) * forward)};
}

struct Gbuffer {
  Image colour{gbufferWidth, gbufferHeight}, normal{gbufferWidth, gbufferHeight};
};

// The floor y = 0 and a wall z = -1 that ends at x = 1 and y = 1.6; sky beyond.
Gbuffer floorAndWall(const Settings& s) {
  Gbuffer g;
  for (int y = 0; y < gbufferHeight; ++y) {
    for (int x = 0; x < gbufferWidth; ++x) {
      Ray ray = pixelRay(s, x + 0.5, y + 0.5);
      double best = far;
      Texel normal{0, 0, 0, 0};
      // Only a descending ray can meet the floor from above; the test also keeps the division away
      // from zero.
      if (ray.direction.y < 0) {
        double t = -ray.origin.y / ray.direction.y;
        V3 p = ray.origin + t * ray.direction;
        if (p.z > -1) best = t, normal = {0, 1, 0, 0};
      }
      if (ray.direction.z < 0) {
        double t = (-1 - ray.origin.z) / ray.direction.z;
        V3 p = ray.origin + t * ray.direction;
        // Comparing with best lets the nearer surface win. A ray that hits neither keeps far and a
        // zero normal, which is how sky is recognised.
        if (t < best && p.x < 1 && p.y >= 0 && p.y < 1.6) best = t, normal = {0, 0, 1, 0};
      }
      g.colour.at(x, y) = {0.5f, 0.5f, 0.5f, static_cast<float>(best)};
      g.normal.at(x, y) = normal;
    }
  }
  return g;
}

// What a direction does at a step beyond the screen's edge.
enum class AtTheEdge {
  stop,      // the program: nothing is known there
  readWrap,  // no rule: the step reads the mirrored texels like any other
};

// The horizon search as described, with one rule added where the description has none: the
// edge. pastEdge counts the steps that land beyond it.
double reference(const Gbuffer& g, const Settings& s, int px, int py, int& pastEdge,
                 AtTheEdge edge = AtTheEdge::stop) {
  // The pattern repeats every 4 x 4 pixels. Pixel (1, 2) gives qx = 401, qy = 402 and alpha =
  // (1313 + 161202) * 10 = 1625150, used below both as a start angle in radians and as the source
  // of the step offset.
  int qx = px % 4 + 400, qy = py % 4 + 400;
  double alpha = (((3 * qx) ^ qy) + qx * qy) * 10.0;
  // Picks one texel of each 2 x 2 block in a checkerboard: an even px + py takes offset (0, 1), an
  // odd one (1, 0).
  int cx = std::min(2 * px + (qx ^ qy) % 2, gbufferWidth - 1),
      cy = std::min(2 * py + (qx ^ (qy + 1)) % 2, gbufferHeight - 1);
  double distance = g.colour.at(cx, cy)[3];
  const Texel& nt = g.normal.at(cx, cy);
  V3 n{nt[0], nt[1], nt[2]};
  // Sky must leave here, before normalize divides by the length of a zero normal.
  if (!(distance < 0.999 * far) || dot(n, n) < 0.2) return 1;
  n = normalize(n);
  auto surfacePoint = [&](double gx, double gy, double d) {
    Ray ray = pixelRay(s, gx, gy);
    return ray.origin + d * ray.direction;
  };
  double centreX = cx + 0.5, centreY = cy + 0.5;
  V3 centre = surfacePoint(centreX, centreY, distance);
  double pixelAngle = std::tan(0.5 * 3.1415 * s.fov / 180) / height;
  // r counts half-resolution pixels, hence the factor 2 wherever it becomes a G-buffer coordinate.
  double r = s.radiusInPixels ? s.radius : s.radius / (pixelAngle * distance);
  // Keeps at least two pixels per step. At 60 degrees and distance 3 a radius of 0.6 spans about
  // 6.2 pixels, which six steps raise to 12.
  r = std::max(r, 2 * s.steps);
  double stepTotal = std::min(s.steps, r / 2);
  double o = alpha / 27400.23 - std::floor(alpha / 27400.23);
  double occluded = 0, weights = 0;
  for (int k = 0; k < s.directions; ++k) {
    double angle = alpha + k * 2 * M_PI / s.directions;
    double dx = std::cos(angle), dy = std::sin(angle);
    // The radius as a scene length, measured at the centre's own distance; falloff reaches zero
    // there.
    double reach = length(surfacePoint(centreX + dx * r * 2, centreY + dy * r * 2, distance) - centre);
    double horizon = 0, falloffMax = 0;
    for (int j = 0; j < stepTotal; ++j) {
      // Steps grow quadratically, so samples crowd near the centre. With o = 0, r = 12 and six
      // steps, t runs from 1.5 to about 7.6.
      double t = 1.5 + (j + o) * (j + o) / ((stepTotal + 1) * (stepTotal + 1)) * r;
      double gx = centreX + dx * t * 2, gy = centreY + dy * t * 2;
      const bool beyond = gx < 0 || gy < 0 || gx > gbufferWidth || gy > gbufferHeight;
      pastEdge += beyond;
      // Later steps lie farther along the same line, so they would be outside too. The count comes
      // first, so a stopped direction still adds one to pastEdge.
      if (beyond && edge == AtTheEdge::stop) break;
      double d = sampleBilinear(g.colour, gx / gbufferWidth, gy / gbufferHeight)[3];
      V3 v = surfacePoint(gx, gy, d) - centre;
      double len = length(v);
      if (!(len > 0)) continue;  // a sample at the centre itself has no direction
      double f = clamp01(1 - (len / reach) * (len / reach));
      // The bias discards directions whose cosine to the normal is below about 0.26, so small
      // interpolation errors on a flat surface do not count; a cosine of 1 gives about 0.56 before
      // falloff.
      horizon = std::max(horizon, clamp01(dot(n, (1 / len) * v) * 4 / (2 * M_PI) * 1.2 - 0.2) * f);
      falloffMax = std::max(falloffMax, f);
    }
    // The 0.3 gives a direction weight even when it found no usable sample, so it counts as open.
    occluded += horizon * (falloffMax + 0.3);
    weights += falloffMax + 0.3;
  }
  return clamp01(1 - 1.2 * occluded / (0.9 + weights));
}

class AmbientOcclusionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { startFilterTests({programOcclusion}); }

  Image run(const Gbuffer& g, const Settings& s) {
    GLuint textures[2] = {uploadImage(g.colour), uploadImage(g.normal)};
    // Must come before the uniform calls, which write to the current program.
    useBuiltIn(programOcclusion);
    gl.glUniform3f(cameraPositionLocation, static_cast<float>(s.camera.x), static_cast<float>(s.camera.y),
                   static_cast<float>(s.camera.z));
    gl.glUniform3f(cameraForwardLocation, static_cast<float>(s.forward.x), static_cast<float>(s.forward.y),
                   static_cast<float>(s.forward.z));
    gl.glUniform3f(cameraUpLocation, static_cast<float>(s.up.x), static_cast<float>(s.up.y),
                   static_cast<float>(s.up.z));
    gl.glUniform1f(rayFieldOfViewLocation, static_cast<float>(s.fov));
    gl.glUniform1f(11, static_cast<float>(s.radius));
    gl.glUniform1f(12, s.radiusInPixels ? 1.0f : 0.0f);
    gl.glUniform1f(14, static_cast<float>(s.steps));
    gl.glUniform1f(15, static_cast<float>(far));
    gl.glUniform1f(17, static_cast<float>(s.directions));
    gl.glUniform1f(18, static_cast<float>(s.orthoBlend));
    gl.glUniform1f(19, static_cast<float>(s.orthoScale));
    // The size of a target pixel, not of a G-buffer texel.
    gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
    Image out = runFullScreen(programOcclusion, {textures[0], textures[1]}, width, height)[0];
    glDeleteTextures(2, textures);
    return out;
  }

  void expectReference(const Settings& s) {
    Gbuffer g = floorAndWall(s);
    Image out = run(g, s);
    int occludedPixels = 0, sky = 0, pastEdge = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        double expected = reference(g, s, x, y, pastEdge);
        EXPECT_NEAR(out.at(x, y)[0], expected, 0.01);
        EXPECT_FLOAT_EQ(out.at(x, y)[1], out.at(x, y)[0]);
        EXPECT_FLOAT_EQ(out.at(x, y)[3], 1.0f);
        if (expected < 0.9) ++occludedPixels;
        if (g.colour.at(2 * x, 2 * y)[3] >= far) ++sky;
      }
    }
    // The scene has all three: open floor and wall, the darkened crease, and sky.
    EXPECT_GT(occludedPixels, 5);
    EXPECT_GT(sky, 5);
    // Shows that the edge rule was exercised, so the match covers it.
    EXPECT_GT(pastEdge, 0) << "steps beyond the screen's edge, taken like every other";
  }
};

TEST_F(AmbientOcclusionTest, PerspectiveCameraMatchesTheHostReference) { expectReference(Settings{}); }

TEST_F(AmbientOcclusionTest, RadiusInPixelsMatchesTheHostReference) {
  Settings s;
  s.radiusInPixels = true;
  // Above the 12-pixel minimum of six steps, so the given radius is the one used.
  s.radius = 20;
  expectReference(s);
}

TEST_F(AmbientOcclusionTest, HalfOrthographicCameraMatchesTheHostReference) {
  Settings s;
  s.orthoBlend = 0.5;
  // Half-height is 0.5 * 0.577 * 3 = 0.87; blended by half, ray origins move at most 0.43
  // vertically and stay above the floor.
  s.orthoScale = 3;
  expectReference(s);
}

TEST_F(AmbientOcclusionTest, AnOpenFloorIsNotOccluded) {
  Settings s;
  Gbuffer g;
  for (int y = 0; y < gbufferHeight; ++y)
    for (int x = 0; x < gbufferWidth; ++x) {
      Ray ray = pixelRay(s, x + 0.5, y + 0.5);
      bool hit = ray.direction.y < 0;
      g.colour.at(x, y) = {0, 0, 0, static_cast<float>(hit ? -ray.origin.y / ray.direction.y : far)};
      g.normal.at(x, y) = hit ? Texel{0, 1, 0, 0} : Texel{0, 0, 0, 0};
    }
  // On a plane the directions to the samples are perpendicular to the normal, so each horizon
  // clamps to zero and the result is exactly 1.
  Image out = run(g, s);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) EXPECT_FLOAT_EQ(out.at(x, y)[0], 1.0f) << x << ", " << y;
  // Why a direction stops at the edge: read through the wrap, the mirrored floor beyond the
  // bottom edge stands up as a surface, and the open floor darkens along it.
  int pastEdge = 0;
  double darkest = 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      darkest = std::min(darkest, reference(g, s, x, y, pastEdge, AtTheEdge::readWrap));
  EXPECT_LT(darkest, 0.99) << "the open floor without the edge's rule";
}

}  // namespace
