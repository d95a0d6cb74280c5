// march_gl_test.cpp — marchRay and coneMarch on the analytic fields of the test scene, in the
// compute harness, against ray intersections worked out on the host.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/shaders/gl_harness.h"
#include "tests/shaders/marcher_rig.h"
#include "tests/shaders/ray_reference.h"

namespace {

using Vec = RayVec;

HarnessCase rayCase(Vec dir, float limit, int shape) {
  return {{static_cast<float>(dir.x), static_cast<float>(dir.y), static_cast<float>(dir.z), limit},
          {shape, 0, 0, 0}};
}

// marchRay from the origin along p.xyz with budget 80, pixel angle 0.001 and limit p.w; the
// shape n.x of size (1, 1, 1) or the box (1, 0.5, 0.7), at (0, 0, -5).
const char* const marchSnippet =
    "shapeOverride = n.x;\n"
    "centreOverride = vec3(0.0, 0.0, -5.0);\n"
    "sizeOverride = n.x == 0 ? vec3(1.0) : vec3(1.0, 0.5, 0.7);\n"
    "MarchResult r = marchRay(vec3(0.0), normalize(p.xyz), 80, 0.001, p.w, 0.0);\n"
    "outF = vec4(r.dist, r.relativeIterations, r.error, 0.0);\n";

TEST(MarchRay, ARayThatNeverComesNearReturnsFarWithErrorZero) {
  const float far = 1000.0f;  // the program's default
  std::vector<HarnessCase> inputs = {
      rayCase({1, 0, 0}, 1e30f, 0),     // away from the sphere
      rayCase({0, 0, 1}, 1e30f, 1),     // away from the box
      rayCase({0.3, 0, -1}, 1e30f, 0),  // passes 0.43 beside the sphere
      rayCase({0, 0.2, -1}, 1e30f, 1),  // passes over the box
      rayCase({0, 1, 0}, 1e30f, 2),     // an empty scene
      rayCase({1, 0, 0}, 1500.0f, 0),   // a limit beyond far
  };
  std::vector<HarnessCase> results = runLibrary(marcherComputePrelude(), marchSnippet, inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(results[c].f[0], far);
    EXPECT_EQ(results[c].f[2], 0.0f);
  }
}

TEST(MarchRay, ARayReachingItsLimitFirstReturnsExactlyTheLimit) {
  std::vector<HarnessCase> inputs = {
      rayCase({0, 0, -1}, 3.0f, 0),        // the sphere is at 4
      rayCase({0.1, 0, -1}, 2.71828f, 1),  // the box is at 4.3
      rayCase({1, 0, 0}, 7.25f, 0),        // nothing on the way
      rayCase({0, -1, 0}, 0.5f, 2),
  };
  std::vector<HarnessCase> results = runLibrary(marcherComputePrelude(), marchSnippet, inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(results[c].f[0], inputs[c].f[3]);
    EXPECT_EQ(results[c].f[2], 0.0f);
  }
}

// Sphere tracing stops within the pixel footprint (0.001 of the distance) before the surface,
// never behind it, on rays that meet the shapes up to 60 degrees from their normal.
TEST(MarchRay, AHitLiesWithinThePixelFootprintInFrontOfTheSurface) {
  std::vector<HarnessCase> inputs;
  std::vector<double> expected;
  const Vec centre = {0, 0, -5};
  for (int shape = 0; shape < 2; ++shape) {
    for (int a = 0; a < 12; ++a) {
      for (double spread : {0.0, 0.05, 0.1, 0.15}) {
        Vec dir = normalized({spread * std::cos(a * 0.52), spread * std::sin(a * 0.52), -1});
        double t =
            shape == 0 ? sphereHit({0, 0, 0}, dir, centre, 1) : boxHit({0, 0, 0}, dir, centre, {1, 0.5, 0.7});
        if (t == noHit) continue;
        inputs.push_back(rayCase(dir, 1e30f, shape));
        expected.push_back(t);
      }
    }
  }
  ASSERT_GT(inputs.size(), 60u);
  std::vector<HarnessCase> results = runLibrary(marcherComputePrelude(), marchSnippet, inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "shape " << inputs[c].i[0] << ", direction " << inputs[c].f[0] << ", "
                                    << inputs[c].f[1]);
    EXPECT_LE(results[c].f[0], expected[c] + 1e-5);
    EXPECT_GE(results[c].f[0], expected[c] - 2 * 0.001 * expected[c]);
    EXPECT_GE(results[c].f[2], 0.0f);
    EXPECT_LT(results[c].f[2], 0.001f);
    EXPECT_LT(results[c].f[1], 1.0f);  // within the budget
  }
}

// The cone march's start distance never lies past the surface on any ray inside its cone: for
// spheres and boxes seen from many directions and cones of several widths, every ray of the
// cone's rim and half rim meets the shape no nearer than that start.
TEST(ConeMarch, NeverStartsPastTheSurfaceOfAnyRayInItsCone) {
  struct Cone {
    Vec axis;
    double halfAngle;
    int shape;
    Vec centre;
  };
  std::vector<Cone> cones;
  for (int shape = 0; shape < 2; ++shape)
    for (int a = 0; a < 10; ++a)
      for (double off : {0.0, 0.12, 0.2, 0.26})
        for (double halfAngle : {0.002, 0.01, 0.04})
          cones.push_back({normalized({off * std::cos(a * 0.63), off * std::sin(a * 0.63), -1}),
                           halfAngle,
                           shape,
                           {0.3 * std::sin(a * 1.7), 0.2 * std::cos(a), -5.0 - a * 0.3}});
  std::vector<HarnessCase> inputs;
  for (const Cone& cone : cones) {
    double k = std::tan(cone.halfAngle) * std::tan(cone.halfAngle);
    inputs.push_back({{static_cast<float>(cone.axis.x), static_cast<float>(cone.axis.y),
                       static_cast<float>(cone.axis.z), static_cast<float>(k)},
                      {cone.shape, 0, 0, 0}});
  }
  std::string snippet;
  std::vector<HarnessCase> results;
  {
    // The centre goes through the floats of a second case field: pack it into n.yzw in 1/1000.
    for (size_t c = 0; c < inputs.size(); ++c) {
      inputs[c].i[1] = static_cast<int32_t>(std::lround(cones[c].centre.x * 1000));
      inputs[c].i[2] = static_cast<int32_t>(std::lround(cones[c].centre.y * 1000));
      inputs[c].i[3] = static_cast<int32_t>(std::lround(cones[c].centre.z * 1000));
    }
    snippet =
        "shapeOverride = n.x;\n"
        "centreOverride = vec3(n.yzw) / 1000.0;\n"
        "sizeOverride = n.x == 0 ? vec3(1.0) : vec3(1.0, 0.5, 0.7);\n"
        "outF.x = coneMarch(vec3(0.0), normalize(p.xyz), 0.001, 1000.0, p.w, 96);\n";
    results = runLibrary(marcherComputePrelude(), snippet, inputs);
  }
  ASSERT_EQ(results.size(), inputs.size());
  int useful = 0, hitting = 0;
  for (size_t c = 0; c < cones.size(); ++c) {
    const Cone& cone = cones[c];
    Vec centre = {inputs[c].i[1] / 1000.0, inputs[c].i[2] / 1000.0, inputs[c].i[3] / 1000.0};
    SCOPED_TRACE(testing::Message() << "cone " << c << ": shape " << cone.shape << ", half angle "
                                    << cone.halfAngle);
    Vec side = normalized(cross(cone.axis, {0.3, 1, 0.1}));
    Vec up = cross(side, cone.axis);
    double nearest = noHit;
    for (double rim : {0.0, 0.5, 1.0}) {
      for (int s = 0; s < (rim == 0 ? 1 : 24); ++s) {
        double angle = s * M_PI / 12, tangent = std::tan(cone.halfAngle) * rim;
        Vec dir = normalized(cone.axis + (side * std::cos(angle) + up * std::sin(angle)) * tangent);
        double t = cone.shape == 0 ? sphereHit({0, 0, 0}, dir, centre, 1)
                                   : boxHit({0, 0, 0}, dir, centre, {1, 0.5, 0.7});
        nearest = std::fmin(nearest, t);
      }
    }
    const double start = results[c].f[0];
    EXPECT_LE(start, nearest * (1 + 1e-5) + 1e-5);
    if (nearest < noHit) {
      ++hitting;
      if (start > 0.5 * nearest) ++useful;
    }
  }
  // The start is worth having: most cones that meet a shape start past half way to it.
  EXPECT_GT(hitting, 100);
  EXPECT_GT(useful, hitting * 3 / 4);
}

}  // namespace
