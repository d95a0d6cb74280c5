// bloom_gl_test.cpp — the blurs and sums behind the glows: the bloom chain's source level and
// Gaussian (program 24), the separable Gaussian blur's radius and direction (program 18), and
// the bloom composite (program 23) as a weighted sum, with its afterglow and mirror.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

// A 16 x 16 chain whose level k holds the value k + 1 everywhere, so a read tells its level.
std::vector<HarnessImage> numberedLevels() {
  std::vector<HarnessImage> levels;
  // Integer halving runs size through 16, 8, 4, 2, 1 and then 0, which ends the loop with five
  // levels holding 1 to 5.
  for (int size = 16, k = 0; size >= 1; size /= 2, ++k) {
    HarnessImage level(size, size);
    // Only red carries the level's number. Alpha is 1 in the source, so the alpha of 0 expected
    // after the draw cannot be a copy of it.
    level.fill(static_cast<float>(k + 1), 0, 0, 1);
    levels.push_back(level);
  }
  return levels;
}

struct LevelCase {
  int level, direction;
  int sourceLevel;  // what it must read
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the parameter in a
// failure; without it the struct would appear as raw bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "level " << c.level << " direction " << c.direction;
}

class BloomChainSource : public testing::TestWithParam<LevelCase> {};

// The horizontal draw reads the level above the one it writes, never above level 0; the
// vertical draw reads the level itself.
INSTANTIATE_TEST_SUITE_P(Levels, BloomChainSource,
                         testing::Values(LevelCase{0, 0, 0}, LevelCase{0, 1, 0}, LevelCase{1, 0, 0},
                                         LevelCase{1, 1, 1}, LevelCase{3, 0, 2}, LevelCase{3, 1, 3}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           // Test names must be unique within the suite and may hold only letters,
                           // digits and underscores, hence joined words such as Level3Vertical.
                           return "Level" + std::to_string(info.param.level) +
                                  (info.param.direction ? "Vertical" : "Horizontal");
                         });

TEST_P(BloomChainSource, ReadsTheLevelOfItsRule) {
  const LevelCase& k = GetParam();
  GLuint program = buildBuiltInProgram(programBloomChain);
  // Ends the test at once when the build failed, before program 0 is made current and given
  // uniforms.
  ASSERT_NE(program, 0u);
  GLuint source = createInputTexture(numberedLevels());
  // The target has the size of the level being written, not of the one read: level 3 gives 16 >> 3
  // = 2 pixels a side.
  const int size = std::max(1, 16 >> k.level);
  // glUniform calls act on the current program, so this must come before them, and drawFullScreen
  // expects the program to be current already.
  gl.glUseProgram(program);
  gl.glUniform1i(blurLevelLocation, k.level);
  gl.glUniform1i(blurDirectionLocation, k.direction);
  gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
  std::vector<HarnessImage> out = drawFullScreen(program, size, size, 1, {{0, source}});
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Each level is constant, so a normalized blur leaves its value as it was and the output
      // names the level read: writing level 3 gives 3 from the horizontal draw and 4 from the
      // vertical one. The texture is filtered between levels, so a read halfway between two would
      // show as a fraction.
      ASSERT_NEAR(out[0].at(x, y)[0], k.sourceLevel + 1.0f, 1e-5) << "pixel " << x << ", " << y;
      ASSERT_EQ(out[0].at(x, y)[3], 0.0f);
    }
  }
  glDeleteTextures(1, &source);
  gl.glDeleteProgram(program);
}

// One bright texel spreads into the normalized Gaussian of the level being written: sigma 1.2
// texels at level 0 over 7 taps, 2.4 over 15 taps from level 1 on (those past 3.16 sigma weigh
// under exp(-5) of the centre's and are left out). Both horizontal draws read level 0.
TEST(BloomChain, OneTexelSpreadsIntoTheNormalizedGaussianOfItsLevel) {
  for (int level : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const int width = 48, height = 2;
    HarnessImage impulse(width, height);
    // Both rows are lit alike, so only the spread along x matters. Column 24 lies more than the
    // widest reach of 7 from either side, which keeps clamping at the edge out of the result.
    impulse.at(24, 0)[0] = 1;
    impulse.at(24, 1)[0] = 1;
    GLuint program = buildBuiltInProgram(programBloomChain);
    ASSERT_NE(program, 0u);
    GLuint source = createInputTexture(impulse);
    gl.glUseProgram(program);
    gl.glUniform1i(blurLevelLocation, level);
    gl.glUniform1i(blurDirectionLocation, 0);
    gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
    std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{0, source}});
    ASSERT_EQ(out.size(), 1u);
    const double sigma = 8 * (0.15 + 0.15 * level);
    // 3.16 sigma is 3.79 texels at level 0 and 7.58 at level 1, so the last whole taps are 3 and
    // 7.
    const int reach = level == 0 ? 3 : 7;
    double total = 0;
    // The sum covers only the taps kept, so their weights add up to 1 despite the cut tails. At
    // level 0 it is about 3.0, which leaves about 0.333 for the centre texel.
    for (int i = -reach; i <= reach; ++i) total += std::exp(-i * i / (2 * sigma * sigma));
    for (int x = 0; x < width; ++x) {
      int i = x - 24;
      double expected = std::abs(i) <= reach ? std::exp(-i * i / (2 * sigma * sigma)) / total : 0;
      EXPECT_NEAR(out[0].at(x, 1)[0], expected, 1e-5) << "texel " << x;
    }
    glDeleteTextures(1, &source);
    gl.glDeleteProgram(program);
  }
}

struct GaussianCase {
  const char* name;
  float direction;  // 0 horizontal, 1 vertical
  float radiusScale, divisor;
  int radius;  // what they make of a 36-pixel-high target: int(scale * 720 / 36 / divisor)
};

void PrintTo(const GaussianCase& c, std::ostream* os) { *os << c.name; }

class GaussianBlur : public testing::TestWithParam<GaussianCase> {};

// With 720 / 36 = 20 the cases give 0.32 * 20 = 6.4, cut to 6; 6.4 / 2 = 3.2, cut to 3; and 0.04 *
// 20 = 0.8, cut to 0.
INSTANTIATE_TEST_SUITE_P(Radii, GaussianBlur,
                         testing::Values(GaussianCase{"Horizontal", 0, 0.32f, 1, 6},
                                         GaussianCase{"VerticalHalved", 1, 0.32f, 2, 3},
                                         GaussianCase{"RadiusZeroIsACopy", 0, 0.04f, 1, 0}),
                         [](const testing::TestParamInfo<GaussianCase>& info) { return info.param.name; });

// One bright texel spreads into the normalized Gaussian of sigma radius / 3 over radius texels
// either side, along the direction only, alpha 1.
TEST_P(GaussianBlur, OneTexelSpreadsAlongTheDirectionOverTheRadius) {
  const GaussianCase& k = GetParam();
  const int width = 36, height = 36, centre = 18;
  HarnessImage impulse(width, height);
  impulse.at(centre, centre)[0] = 1;
  GLuint program = buildBuiltInProgram(programGaussianBlur);
  ASSERT_NE(program, 0u);
  GLuint source = createInputTexture(impulse);
  gl.glUseProgram(program);
  gl.glUniform1f(3, k.direction);
  gl.glUniform1f(700, k.radiusScale);
  gl.glUniform1f(scaleLocation, k.divisor);
  gl.glUniform2f(pixelSizeLocation, 1.0f / width, 1.0f / height);
  std::vector<HarnessImage> out = drawFullScreen(program, width, height, 1, {{0, source}});
  ASSERT_EQ(out.size(), 1u);
  // Radius 0 makes sigma 0. The loop below then adds nothing, and the centre is given weight 1
  // without evaluating the exponential, which would be 0 / 0; the expected image is the impulse
  // itself.
  const double sigma = k.radius / 3.0;
  double total = 1;
  for (int i = 1; i <= k.radius; ++i) total += 2 * std::exp(-i * i / (2 * sigma * sigma));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Along runs in the blur's direction and across at right angles to it; any light where
      // across is not 0 fails the test.
      int along = k.direction > 0.5f ? y - centre : x - centre;
      int across = k.direction > 0.5f ? x - centre : y - centre;
      double expected = across == 0 && std::abs(along) <= k.radius
                            ? (along == 0 ? 1 : std::exp(-along * along / (2 * sigma * sigma))) / total
                            : 0;
      ASSERT_NEAR(out[0].at(x, y)[0], expected, 1e-5) << "texel " << x << ", " << y;
      // The impulse image has alpha 0 everywhere, so this 1 has to come from the program and not
      // from blurring the input.
      ASSERT_EQ(out[0].at(x, y)[3], 1.0f);
    }
  }
  glDeleteTextures(1, &source);
  gl.glDeleteProgram(program);
}

// All five pictures share the target's size, the bloom levels too, since each is bound as a
// texture of its own; every pixel then has an exact counterpart on the host.
struct CompositeInputs {
  HarnessImage previous, image, level2, level3, level4;
};

// Every input different at every pixel, so a swapped unit or weight shows.
CompositeInputs compositeInputs(int width, int height) {
  CompositeInputs in{HarnessImage(width, height), HarnessImage(width, height), HarnessImage(width, height),
                     HarnessImage(width, height), HarnessImage(width, height)};
  // The order here sets each picture's factor k + 1 in the pattern. At pixel (0, 0), red is 0.37 +
  // 0.22 = 0.59 in previous and 0.74 + 0.22 = 0.96 in image.
  HarnessImage* images[5] = {&in.previous, &in.image, &in.level2, &in.level3, &in.level4};
  for (int k = 0; k < 5; ++k) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        float* p = images[k]->at(x, y);
        for (int ch = 0; ch < 4; ++ch)
          p[ch] = std::fmod(0.37f * (k + 1) * (x + 1) + 0.11f * (y + 2) * (ch + 1), 2.0f);
      }
    }
  }
  return in;
}

struct CompositeCase {
  const char* name;
  // Time constant of the fade, in the unit of frameTime; below 0.001 in size the history is left
  // out.
  float afterglow;
  float mirror;
};

void PrintTo(const CompositeCase& c, std::ostream* os) { *os << c.name; }

class BloomComposite : public testing::TestWithParam<CompositeCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, BloomComposite,
                         testing::Values(CompositeCase{"NoAfterglow", 0, 0},
                                         CompositeCase{"Afterglow", 0.3f, 0},
                                         CompositeCase{"NoAfterglowMirrored", 0.0005f, 1}),
                         [](const testing::TestParamInfo<CompositeCase>& info) { return info.param.name; });

TEST_P(BloomComposite, IsTheWeightedSumHeldAgainstTheFadingHistory) {
  const CompositeCase& k = GetParam();
  const int width = 8, height = 6;
  // The weights differ from one another and from the image's own weight of 1, so exchanging two of
  // them changes the sum.
  const float weights[3] = {0.25f, 0.5f, 2.0f}, frameTime = 0.1f;
  CompositeInputs in = compositeInputs(width, height);
  GLuint program = buildBuiltInProgram(programBloomComposite);
  ASSERT_NE(program, 0u);
  gl.glUseProgram(program);
  gl.glUniform1f(bloomWeight2Location, weights[0]);
  gl.glUniform1f(bloomWeight3Location, weights[1]);
  gl.glUniform1f(bloomWeight4Location, weights[2]);
  gl.glUniform1f(afterglowTimeLocation, k.afterglow);
  gl.glUniform1f(bloomMirrorLocation, k.mirror);
  gl.glUniform1f(frameTimeLocation, frameTime);
  GLuint textures[5] = {createInputTexture(in.previous), createInputTexture(in.image),
                        createInputTexture(in.level2), createInputTexture(in.level3),
                        createInputTexture(in.level4)};
  std::vector<HarnessImage> out = drawFullScreen(
      program, width, height, 1,
      {{31, textures[0]}, {1, textures[1]}, {2, textures[2]}, {3, textures[3]}, {4, textures[4]}});
  ASSERT_EQ(out.size(), 1u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Mirroring folds the left and bottom halves onto the right and top ones.
      int sx = k.mirror > 0.5f && x < width / 2 ? width - 1 - x : x;
      // With height 6, row 0 reads row 5 and row 2 reads row 3, while rows 3 to 5 read themselves.
      int sy = k.mirror > 0.5f && y < height / 2 ? height - 1 - y : y;
      for (int ch = 0; ch < 4; ++ch) {
        // At pixel (0, 0), red, unmirrored: 0.96 + 0.25 * 1.33 + 0.5 * 1.70 + 2 * 0.07 = 2.2825.
        double b = in.image.at(sx, sy)[ch] + weights[0] * in.level2.at(sx, sy)[ch] +
                   weights[1] * in.level3.at(sx, sy)[ch] + weights[2] * in.level4.at(sx, sy)[ch];
        double expected = b;
        // Skipping the history here also avoids dividing by an afterglow of 0. The mirrored case,
        // at 0.0005, stops here too, so the unmirrored history reads below run only without
        // mirroring.
        if (std::abs(k.afterglow) >= 0.001f) {
          // Clamping the coordinates repeats what the texture's clamp to the edge does for
          // neighbours outside the picture.
          auto at = [&](int px, int py) {
            return in.previous.at(std::clamp(px, 0, width - 1), std::clamp(py, 0, height - 1))[ch];
          };
          double around = 0.25 * (at(x + 1, y) + at(x - 1, y) + at(x, y + 1) + at(x, y - 1));
          // Taking the larger of the pixel and its four neighbours' mean lets a glow creep outward
          // as it fades: a dark pixel beside a bright one inherits a quarter of it.
          double history = std::max(static_cast<double>(at(x, y)), around);
          // The history only shows where it outshines the new sum. One frame at afterglow 0.3
          // keeps exp(-0.1 / 0.3), about 0.72 of it.
          expected = std::max(b, history * std::exp(-frameTime / k.afterglow));
        }
        // The tolerance grows with the value because the weighted sums can reach several units,
        // where float rounding is coarser.
        EXPECT_NEAR(out[0].at(x, y)[ch], expected, 1e-5 * (1 + expected))
            << "pixel " << x << ", " << y << " channel " << ch;
      }
    }
  }
  glDeleteTextures(5, textures);
  gl.glDeleteProgram(program);
}

}  // namespace
