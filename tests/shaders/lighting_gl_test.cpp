// lighting_gl_test.cpp — the ray marcher's lighting, sky and material functions evaluated in
// the compute harness against host references.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "tests/shaders/gl_harness.h"
#include "tests/shaders/marcher_rig.h"

namespace {

// In a snippet, p is the four floats of a case and n its four integers; cases built here leave n
// at zero.
HarnessCase floats(float x, float y = 0, float z = 0, float w = 0) { return {{x, y, z, w}, {0, 0, 0, 0}}; }

std::vector<HarnessCase> run(const std::string& snippet, const std::vector<HarnessCase>& inputs) {
  // Being static, the prelude is built on the first call and reused by each later one.
  static const std::string prelude = marcherComputePrelude();
  return runLibrary(prelude, snippet, inputs);
}

// Gives F90 at u = 0 and F0 at u = 1, where the power term vanishes; in between it leans strongly
// towards F0.
double fresnelReference(double F0, double F90, double u) { return F0 + (F90 - F0) * std::pow(1 - u, 5); }

TEST(MarcherLighting, Hammersley64RepeatsEvery64FramesInsideMinusOneToOne) {
  std::vector<HarnessCase> inputs;
  // The loop pushes one case per frame, so results[frame] belongs to that frame. The checks below
  // rely on this, and on the two extra cases landing at indices 200 and 201.
  for (int frame = 0; frame < 200; ++frame) inputs.push_back({{0, 0, 0, 0}, {frame, 0, 0, 0}});
  inputs.push_back({{0, 0, 0, 0}, {-7, 0, 0, 0}});  // the counter is used as unsigned
  inputs.push_back({{0, 0, 0, 0}, {57, 0, 0, 0}});
  std::vector<HarnessCase> results = run("outF.xy = hammersley64(n.x);", inputs);
  // A short result list has to end the test here, because the code below indexes the results
  // without further checks.
  ASSERT_EQ(results.size(), inputs.size());
  std::set<std::pair<float, float>> points;
  for (int frame = 0; frame < 200; ++frame) {
    SCOPED_TRACE(frame);
    const float* p = results[frame].f;
    EXPECT_GT(p[0], -1.0f);
    EXPECT_LT(p[0], 1.0f);
    EXPECT_GT(p[1], -1.0f);
    EXPECT_LT(p[1], 1.0f);
    // Comparing with the frame 64 earlier chains each later frame back to the first period. The
    // 200 frames hold three whole periods and eight frames more. Equality is exact because a
    // repeated frame must give the same bits.
    if (frame >= 64) {
      EXPECT_EQ(p[0], results[frame - 64].f[0]);
      EXPECT_EQ(p[1], results[frame - 64].f[1]);
    }
    // Only the first period goes into the set, which drops duplicates: two frames sharing a point
    // would leave fewer than 64 entries.
    if (frame < 64) points.insert({p[0], p[1]});
  }
  // Every frame of a period lands on its own point.
  EXPECT_EQ(points.size(), 64u);
  // -7 wraps to 2^32 - 7, which is 57 modulo 64.
  EXPECT_EQ(results[200].f[0], results[201].f[0]);
  EXPECT_EQ(results[200].f[1], results[201].f[1]);
}

TEST(MarcherLighting, EnvBrdfApproxMatchesItsFit) {
  std::vector<HarnessCase> inputs;
  // Roughness is the outer loop and NdotV the inner one, five values each, so index 4 is r = 0
  // with NdotV = 1, the head-on case picked out at the end.
  for (float r : {0.0f, 0.1f, 0.35f, 0.7f, 1.0f})
    for (float NdotV : {0.0f, 0.05f, 0.3f, 0.8f, 1.0f}) inputs.push_back(floats(r, NdotV));
  std::vector<HarnessCase> results = run("outF.xy = envBrdfApprox(p.x, p.y);", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const double r = inputs[c].f[0], NdotV = inputs[c].f[1];
    SCOPED_TRACE(testing::Message() << "r " << r << ", NdotV " << NdotV);
    const double cx = 1 - r, cy = 0.0425 - 0.0275 * r, cz = 1.04 - 0.572 * r, cw = -0.04 + 0.022 * r;
    // At NdotV = 0 the exponential is 1 and cx * cx is the smaller term; towards NdotV = 1 it
    // drops to about 0.0016 and takes over for all but the roughest surfaces.
    const double a = std::fmin(cx * cx, std::exp2(-9.28 * NdotV)) * cx + cy;
    // The two outputs carry a with opposite signs, so it cancels in their sum, leaving cz + cw = 1
    // - 0.55 * r. For r = 0 that is 1, which the last check of this test uses.
    EXPECT_NEAR(results[c].f[0], -1.04 * a + cz, 1e-5);
    EXPECT_NEAR(results[c].f[1], 1.04 * a + cw, 1e-5);
  }
  // A smooth surface seen head on reflects F0 fully and adds nothing at grazing.
  EXPECT_NEAR(results[4].f[0] + results[4].f[1], 1.0, 0.02);
}

TEST(MarcherLighting, FresnelGgxAndSmithFollowTheirDefinitions) {
  std::vector<HarnessCase> inputs;
  // The three functions share one set of inputs: p.x is F0 for the Fresnel term but a cosine for
  // the visibility term, p.z is the cosine u in all three, and p.w is alpha. F90 stays at 0.9 so
  // that it differs from each F0.
  for (float F0 : {0.0f, 0.04f, 0.5f, 1.0f})
    for (float u : {0.0f, 0.25f, 1.0f}) inputs.push_back(floats(F0, 0.9f, u, 0.3f));
  std::vector<HarnessCase> results =
      run("outF.x = fresnelSchlick(p.x, p.y, p.z);\n"
          "outF.y = ggxDistribution(p.z, p.w);\n"
          "outF.z = smithVisibility(p.z, p.x, p.w);\n",
          inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    const double F0 = inputs[c].f[0], F90 = inputs[c].f[1], u = inputs[c].f[2], alpha = inputs[c].f[3];
    SCOPED_TRACE(testing::Message() << "F0 " << F0 << ", u " << u);
    EXPECT_NEAR(results[c].f[0], fresnelReference(F0, F90, u), 1e-6);
    // At u = 1 the power term is exactly zero, so F0 must come back without any rounding.
    if (u == 1) {
      EXPECT_EQ(results[c].f[0], static_cast<float>(F0));
    }
    if (u == 0) {
      EXPECT_NEAR(results[c].f[0], F90, 1e-7);
    }
    // With alpha 0.3, a2 is 0.09. At u = 0 f is 1 and the distribution is 0.09; at u = 1 f equals
    // a2 and the distribution is 1 / 0.09, about 11.1. The tolerance is therefore relative to the
    // expected value.
    const double a2 = alpha * alpha, f = (u * a2 - u) * u + 1;
    EXPECT_NEAR(results[c].f[1], a2 / (f * f), 1e-5 * a2 / (f * f));
    // k keeps both factors above zero when the cosines are 0: with k = 0.15 the result there is
    // 0.25 / 0.0225, about 11.1, and it is 0.25 when both cosines are 1.
    const double k = alpha / 2;
    EXPECT_NEAR(results[c].f[2], 0.25 / (((1 - k) * u + k) * ((1 - k) * F0 + k)), 1e-4);
  }
}

// A light without radius or length falls off as 1/distance^2: lit head on, with the view along
// the normal, the result times the squared distance stays the light's own value.
TEST(MarcherLighting, APointLightFallsOffAsTheInverseSquareOfItsDistance) {
  std::vector<HarnessCase> inputs;
  // Here p.x is the height of the light above the shaded point and p.y the roughness. The first
  // call is compared with a purely diffuse value, while the second has a black diffuse colour, so
  // its w output follows the specular part.
  for (float d : {0.5f, 1.0f, 2.0f, 5.0f, 40.0f}) inputs.push_back(floats(d, 0.4f));
  std::vector<HarnessCase> results =
      run("vec3 up = vec3(0.0, 1.0, 0.0);\n"
          "outF.xyz = areaLight(vec3(0.0), up, up, vec3(0.5, 0.25, 1.0), vec3(0.0), p.y, 0.0, vec3(0.0, p.x, "
          "0.0),\n"
          "                     vec3(0.0, 0.0, 1.0), 0.0, 0.0, vec3(1.0, 2.0, 3.0), 10.0);\n"
          "outF.w = areaLight(vec3(0.0), up, up, vec3(0.0), vec3(1.0), p.y, 0.04, vec3(0.0, p.x, 0.0),\n"
          "                   vec3(0.0, 0.0, 1.0), 0.0, 0.0, vec3(1.0), 10.0).g;\n",
          inputs);
  ASSERT_EQ(results.size(), inputs.size());
  // Head on the renormalized diffuse is mix(1, 1/1.51, r) and NdotL is 1.
  const double r = 0.4, diffuse = (1 - r) + r / 1.51;
  // Surface colour times light colour for each channel. At distance 2 the red channel is then 0.5
  // * 0.8649 * 10 / 4 / pi, about 0.344.
  const double perChannel[3] = {0.5 * 1, 0.25 * 2, 1.0 * 3};
  for (size_t c = 0; c < inputs.size(); ++c) {
    const double d = inputs[c].f[0];
    SCOPED_TRACE(d);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(results[c].f[k], perChannel[k] * diffuse * 10 / (d * d) / M_PI,
                  1e-5 * perChannel[k] * 10 / (d * d));
    // Case 0 lies at distance 0.5, hence the factor 0.25. Only the falloff of the specular part is
    // checked, not its absolute value.
    EXPECT_NEAR(results[c].f[3] * d * d, results[0].f[3] * 0.25, 1e-4 * results[0].f[3]);
  }
}

TEST(MarcherLighting, SunDiscIsFullInsideItsRadiusAndFallsOffAsTheCosinePower) {
  // Half of 2.5 degrees in radians, about 0.0218.
  const double radius = 2.5 / 180.0 * 3.1415 * 0.5;
  // The order matters, since later checks pick entries by index: 1 is half the radius, 4 is 0.002
  // past the edge and 5 is 0.01 past it.
  const double angles[] = {0.0,           radius * 0.5, radius * 0.99, radius + 0.001, radius + 0.002,
                           radius + 0.01, 0.5};
  std::vector<HarnessCase> inputs;
  for (double a : angles) inputs.push_back(floats(static_cast<float>(a)));
  // The sun along the default rotations; the direction turned away from it about an axis
  // perpendicular to it.
  std::vector<HarnessCase> results =
      run("vec3 sun = sunDirection();\n"
          "vec3 side = normalize(cross(sun, vec3(0.0, 0.0, 1.0)));\n"
          "outF.xyz = sunDisc(cos(p.x) * sun + sin(p.x) * side);\n",
          inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(angles[c]);
    // Outside the disc the exponent magnifies rounding: one float step of 6e-8 in a cosine near 1
    // changes the power by about 0.6 percent, so 5 percent is allowed. At 0.5 radians the expected
    // value vanishes and the absolute 1e-3 decides. Well inside the disc the match must be exact.
    const double expected =
        angles[c] <= radius ? 800.0 : 800.0 * std::pow(std::cos(angles[c] - radius), 99999.0);
    EXPECT_NEAR(results[c].f[0], expected, angles[c] <= radius * 0.99 ? 0.0 : 0.05 * expected + 1e-3);
    EXPECT_EQ(results[c].f[0], results[c].f[1]);
  }
  EXPECT_EQ(results[1].f[0], 800.0f);
  EXPECT_GT(results[4].f[0], 500.0f);  // cos(0.002)^99999 is about 0.82
  EXPECT_LT(results[5].f[0], 10.0f);   // and cos(0.01)^99999 about 0.0067
}

TEST(MarcherLighting, HorizonMaskIsEitherThreeTenthsOrOne) {
  std::vector<HarnessCase> inputs;
  // The step is 2 pi / 64, so the directions go once round the horizon at each of the seven
  // heights.
  for (int a = 0; a < 64; ++a)
    for (float y : {-0.2f, -0.01f, 0.0f, 0.002f, 0.01f, 0.03f, 0.3f})
      inputs.push_back(floats(a * 0.0981748f, y));
  std::vector<HarnessCase> results =
      run("outF.x = horizonMask(normalize(vec3(cos(p.x), p.y, sin(p.x))));", inputs);
  ASSERT_EQ(results.size(), inputs.size());
  int low = 0, high = 0;
  for (const HarnessCase& r : results) {
    EXPECT_TRUE(r.f[0] == 0.3f || r.f[0] == 1.0f) << r.f[0];
    (r.f[0] == 0.3f ? low : high) += 1;
  }
  // Each height supplies 64 cases, so more than 64 of one value cannot come from a single height.
  // The two negative heights alone make 128.
  EXPECT_GT(low, 64);  // everything below the horizon
  EXPECT_GT(high, 64);
}

// The material as eleven floats: colour, metallic, roughness, emission, clearcoat, and the sum
// of sssColor and height (both zero here).
const char* const materialSnippet =
    "MaterialInput m = materialInput(n.x, p.xyz, vec3(0.3, 0.6, 0.9) * float(n.y), vec4(0.0, 0.3, 0.0, "
    "0.0));\n"
    "if (n.z != 0) m.params = vec4(p.w, 0.5, 0.5, 0.5);\n"
    "Material s = libraryMaterial(m);\n"
    "outF = vec4(s.color, s.metallic);\n"
    "outI.x = floatBitsToInt(s.roughness);\n"
    "outI.y = floatBitsToInt(maxComp(s.emission) == minComp(s.emission) ? s.emission.x : -1.0);\n"
    "outI.z = floatBitsToInt(s.clearcoat);\n"
    "outI.w = floatBitsToInt(dot(s.sssColor, vec3(1.0)) + abs(s.height));\n";

float asFloat(int32_t bits) {
  // Copying the bytes reverses floatBitsToInt bit for bit without breaking the aliasing rules, so
  // exact comparisons remain possible.
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

TEST(MarcherLighting, EmitterAndPlainDefaultMaterialsAreExact) {
  // n.x is the material id, n.y scales the second colour given to materialInput, and n.z = 0
  // leaves the params as materialInput set them. Cases 0 and 1 use the plain default, cases 2 and
  // 3 the emitter.
  std::vector<HarnessCase> inputs = {
      {{0.2f, 0.4f, 0.6f, 0}, {0, 1, 0, 0}},
      {{1.5f, 0.0f, 7.0f, 0}, {0, 3, 0, 0}},
      {{2.0f, 2.0f, 2.0f, 0}, {23, 1, 0, 0}},
      {{0.0f, 0.5f, 0.1f, 0}, {23, 2, 0, 0}},
  };
  std::vector<HarnessCase> results = run(materialSnippet, inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    // The default Material coloured by the input: metallic 0, roughness 0.3, nothing else.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(results[c].f[k], inputs[c].f[k]);
    EXPECT_EQ(results[c].f[3], 0.0f);
    EXPECT_EQ(asFloat(results[c].i[0]), 0.3f);
    EXPECT_EQ(asFloat(results[c].i[1]), 0.0f);
    EXPECT_EQ(asFloat(results[c].i[2]), 0.0f);
    EXPECT_EQ(asFloat(results[c].i[3]), 0.0f);
  }
  // Emission is checked after the loop because the snippet reports its value only when the three
  // channels agree: (2, 2, 2) comes back as 2, an uneven colour as -1.
  for (int c = 2; c < 4; ++c) {
    SCOPED_TRACE(c);
    // Black, fully metallic and rough; the colour becomes the emission.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(results[c].f[k], 0.0f);
    EXPECT_EQ(results[c].f[3], 1.0f);
    EXPECT_EQ(asFloat(results[c].i[0]), 1.0f);
    EXPECT_EQ(asFloat(results[c].i[2]), 0.0f);
    EXPECT_EQ(asFloat(results[c].i[3]), 0.0f);
  }
  EXPECT_EQ(asFloat(results[2].i[1]), 2.0f);
  EXPECT_EQ(asFloat(results[3].i[1]), -1.0f);  // emission (0, 0.5, 0.1) is not grey
}

// Every material function over many points and parameters stays finite, with metallic in 0..1
// and roughness and emission not negative.
TEST(MarcherLighting, EveryMaterialStaysInItsRanges) {
  // The surface global is filled in before the material calls, with a normal tilted three ways and
  // five pixel sizes. It is tested for bad values after them, so a normal spoiled on the way also
  // shows.
  const char* const snippet =
      "MaterialInput m = MaterialInput(n.x, vec3(0.8, 0.5, 0.2), p.xyz, 1.0, vec4(p.w, 0.5, p.w, 0.5));\n"
      "surface.n = normalize(vec3(0.3, 1.0, float(n.y % 3) - 1.0));\n"
      "surface.v = vec3(0.0, 1.0, 0.0);\n"
      "surface.pixelsize = 0.001 * float(1 + n.y % 5);\n"
      "Material s = sceneMaterial(m);\n"
      "s = libraryMaterial(m);\n"
      "outF = vec4(s.color.r, s.metallic, s.roughness, minComp(s.emission));\n"
      "outI.x = int(isBad(vec4(s.color, s.height)) || isBad(s.emission) || isBad(surface.n) || "
      "isBad(s.clearcoat));\n"
      "outI.y = int(minComp(s.color) < 0.0 || s.clearcoat < 0.0 || minComp(s.sssColor) < 0.0);\n";
  std::vector<HarnessCase> inputs;
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
    // The parameter p.w and the pixel size both follow k % 5 and so move together, while the
    // normal follows k % 3. Any 15 consecutive cases thus pair each normal with each of the five
    // steps.
    for (int k = 0; k < 40; ++k)
      inputs.push_back(
          {{k * 0.137f - 2.0f, std::sin(k * 1.3f) * 3.0f, k * 0.071f, (k % 5) * 0.25f}, {id, k, 0, 0}});
  }
  std::vector<HarnessCase> results = run(snippet, inputs);
  ASSERT_EQ(results.size(), inputs.size());
  for (size_t c = 0; c < inputs.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "material " << inputs[c].i[0] << ", case " << inputs[c].i[1]);
    // The finiteness flag is needed beside the sign flag, because a NaN compares false with 0 and
    // would not count as negative.
    EXPECT_EQ(results[c].i[0], 0) << "not finite";
    EXPECT_EQ(results[c].i[1], 0) << "a negative colour, clearcoat or tint";
    EXPECT_GE(results[c].f[1], 0.0f);
    EXPECT_LE(results[c].f[1], 1.0f);
    EXPECT_GE(results[c].f[2], 0.0f);
    // This is the smallest of the three emission channels, so one comparison covers them all.
    EXPECT_GE(results[c].f[3], 0.0f);
  }
}

}  // namespace
