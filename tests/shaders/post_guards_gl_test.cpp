// post_guards_gl_test.cpp — what the post-processing programs promise whatever the picture:
// every off switch hands its input through unchanged (and turning it on changes the picture),
// and a NaN or infinite input is written as zero rather than spreading.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "shaders/program_ids.h"
#include "shaders/uniform_locations.h"
#include "shell/gl_functions.h"
#include "tests/shaders/gl_harness.h"

namespace {

// Draws each post-processing program over a small picture whose pixels all differ and reads the
// result back. Two tables drive two parameterised tests. The switch cases go through runOver
// twice, once with the effect off, where the output must equal the input, and once with it on,
// where the colours must move. The guard cases plant one NaN pixel and one infinite pixel in the
// picture, bind it to every listed unit and require finite output with zeros in place of the bad
// values. In both, the program is made current before the case's uniforms are set, because those
// callbacks write to whichever program is in use.
constexpr int size = 16;

// Colours that differ at every pixel, with a distance of 1.5 to 9 in alpha.
HarnessImage testPicture() {
  HarnessImage picture(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float* p = picture.at(x, y);
      p[0] = 0.05f + 0.06f * x;
      p[1] = 0.9f - 0.05f * y;
      // Wrapping at 1.3 lets blue pass 1, as with 1.11 at (3, 1), so a program that clamps to 1
      // while switched off fails the comparison.
      p[2] = std::fmod(0.37f * x * y, 1.3f);
      p[3] = 1.5f + 0.5f * ((x + 3 * y) % 16);
    }
  }
  return picture;
}

// The previous camera turned a little to the right, so the scene moves across the screen.
void turnedPreviousCamera() {
  // Brings the forward vector (0.15, 0, -1) to unit length; the turn is about 8.5 degrees.
  const float length = std::sqrt(0.15f * 0.15f + 1);
  gl.glUniform3f(previousPositionLocation, 1, 1, 1);
  gl.glUniform3f(previousForwardLocation, 0.15f / length, 0, -1 / length);
  gl.glUniform3f(previousUpLocation, 0, 1, 0);
}

// One row of the off-switch table. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores. Both callbacks expect the program to be current
// already.
struct SwitchCase {
  const char* name;
  int program;
  int inputUnit;              // where the picture goes
  std::function<void()> off;  // uniforms that turn the effect off
  std::function<void()> on;   // uniforms that turn it on, visibly for the test picture
};

const SwitchCase switchCases[] = {
    {"ChromaticAberration", programChromaticAberration, 0,
     [] { gl.glUniform1f(aberrationStrengthLocation, 0); },
     [] { gl.glUniform1f(aberrationStrengthLocation, 20); }},
    {"MotionBlurStrengthZero", programMotionBlur, 0,
     [] {
       // The camera is turned in the off case as well, so an unchanged picture is due to the
       // strength alone and not to a missing movement.
       turnedPreviousCamera();
       gl.glUniform1f(motionBlurStrengthLocation, 0);
     },
     [] {
       turnedPreviousCamera();
       gl.glUniform1f(motionBlurStrengthLocation, 1);
     }},
    {"MotionBlurDebugView", programMotionBlur, 0,
     [] {
       turnedPreviousCamera();
       // Off is 1 and on is 0.5 here, so the larger value is the one that disables the blur.
       gl.glUniform1f(debugViewLocation, 1);
     },
     [] {
       turnedPreviousCamera();
       gl.glUniform1f(debugViewLocation, 0.5f);
     }},
    {"RadialBlur", programRadialBlur, 0,
     [] {
       gl.glUniform1f(radialBlurStrengthLocation, 0);
       gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
     },
     // The pixel size of a full-size frame, where the blur spans many taps.
     [] {
       gl.glUniform1f(radialBlurStrengthLocation, 3);
       gl.glUniform2f(pixelSizeLocation, 1.0f / 1280, 1.0f / 720);
     }},
    {"StreakGlareTwoInputs", programStreakGlare2, 1,
     [] {
       // The off value is tiny but not zero, so the program must treat a small magnitude as off
       // and not merely compare with 0. The one-input variant below does the same with negative
       // values.
       gl.glUniform1f(glareSwitchLocation, 0.00009f);
       gl.glUniform1f(glareRadiusLocation, 4);
     },
     [] {
       gl.glUniform1f(glareSwitchLocation, 1);
       gl.glUniform1f(glareRadiusLocation, 4);
     }},
    {"TemporalAntiAliasing", programTemporalAA, 0, [] { gl.glUniform1f(antiAliasingSwitchLocation, 0.5f); },
     [] { gl.glUniform1f(antiAliasingSwitchLocation, 1); }},
    {"StreakGlareOneInput", programStreakGlare1, 1,
     [] {
       gl.glUniform1f(glareSwitchLocation, -0.00009f);
       gl.glUniform1f(glareRadiusLocation, 4);
     },
     [] {
       gl.glUniform1f(glareSwitchLocation, -1);
       gl.glUniform1f(glareRadiusLocation, 4);
     }},
};

// GoogleTest finds this overload by the argument's type and prints the name in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class OffSwitch : public testing::TestWithParam<SwitchCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, OffSwitch, testing::ValuesIn(switchCases),
                         [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// Runs the program over the picture after setting its uniforms; output 0.
HarnessImage runOver(const SwitchCase& k, const HarnessImage& picture,
                     const std::function<void()>& uniforms) {
  GLuint program = buildBuiltInProgram(k.program);
  // A failed build gives an empty image, which the size checks in the test turn into a failure
  // before any pixel is indexed.
  if (!program) return {};
  GLuint input = createInputTexture(picture);
  gl.glUseProgram(program);
  // Uniform values belong to the program object, and each run builds its own, so settings from the
  // off run cannot leak into the on run.
  uniforms();
  std::vector<HarnessImage> out = drawFullScreen(program, size, size, 2, {{k.inputUnit, input}});
  glDeleteTextures(1, &input);
  gl.glDeleteProgram(program);
  return out.empty() ? HarnessImage() : out[0];
}

TEST_P(OffSwitch, OffHandsTheInputThroughUnchangedAndOnChangesIt) {
  const SwitchCase& k = GetParam();
  const HarnessImage picture = testPicture();
  HarnessImage off = runOver(k, picture, k.off);
  ASSERT_EQ(off.rgba.size(), picture.rgba.size());
  for (size_t i = 0; i < picture.rgba.size(); ++i) {
    // Compares all four channels, distance included, to within 4 units in the last place, and
    // stops at the first mismatch. The index unpacks as x = i / 4 % size and y = i / 4 / size.
    ASSERT_FLOAT_EQ(off.rgba[i], picture.rgba[i])
        << "pixel " << i / 4 % size << ", " << i / 4 / size << " channel " << i % 4;
  }
  HarnessImage on = runOver(k, picture, k.on);
  ASSERT_EQ(on.rgba.size(), picture.rgba.size());
  float largest = 0;
  for (size_t i = 0; i < picture.rgba.size(); ++i) {
    // Alpha is skipped, so a change in the distance channel alone does not count as a visible
    // effect.
    if (i % 4 != 3) largest = std::max(largest, std::abs(on.rgba[i] - picture.rgba[i]));
  }
  EXPECT_GT(largest, 0.01f) << "turned on, the effect shows in the colours";
}

// One row of the bad-value table. outputs sets both how many images are read back and how the
// zero-pixel limit scales; with pixelOwnValue false, only the finite check and the overall zero
// count apply.
struct GuardCase {
  const char* name;
  int program;
  int outputs;
  std::vector<int> units;          // where the picture goes
  std::function<void()> uniforms;  // the effect turned on
  bool pixelOwnValue;              // the bad pixel's own output reads its own input
};

const GuardCase guardCases[] = {
    {"LensGhosts", programLensGhosts, 1, {0, 2}, [] {}, false},
    {"EyeAdaptation", programEyeAdaptation, 1, {0, 1, 31}, [] {}, true},
    {"GaussianBlur",
     programGaussianBlur,
     1,
     {0},
     [] { gl.glUniform2f(pixelSizeLocation, 1.0f / 180, 1.0f / 180); },
     true},
    {"DepthOfFieldFirst",
     programDepthOfField1,
     2,
     {0},
     [] {
       gl.glUniform1f(9, 4);
       gl.glUniform1f(11, 6);
     },
     true},
    {"DepthOfFieldSecond", programDepthOfField2, 1, {0, 1, 2}, [] { gl.glUniform1f(11, 6); }, true},
    {"ChromaticAberration",
     programChromaticAberration,
     1,
     {0},
     [] { gl.glUniform1f(aberrationStrengthLocation, 20); },
     true},
    {"BloomComposite", programBloomComposite, 1, {1, 2, 3, 4, 31}, [] {}, true},
    {"BloomChain",
     programBloomChain,
     1,
     {0},
     [] { gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size); },
     true},
    {"ToneMap", programToneMap, 1, {0, 1, 2, 3, 4}, [] {}, true},
    {"MotionBlur", programMotionBlur, 1, {0}, turnedPreviousCamera, true},
    {"RadialBlur",
     programRadialBlur,
     1,
     {0},
     [] {
       gl.glUniform1f(radialBlurStrengthLocation, 3);
       gl.glUniform2f(pixelSizeLocation, 1.0f / size, 1.0f / size);
     },
     true},
    {"StreakGlareTwoInputs",
     programStreakGlare2,
     1,
     {1, 2},
     [] { gl.glUniform1f(glareRadiusLocation, 4); },
     true},
    {"TemporalAntiAliasing", programTemporalAA, 2, {0, 1}, turnedPreviousCamera, true},
    {"StreakGlareOneInput",
     programStreakGlare1,
     1,
     {1},
     [] { gl.glUniform1f(glareRadiusLocation, 4); },
     true},
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class BadValues : public testing::TestWithParam<GuardCase> {};

INSTANTIATE_TEST_SUITE_P(Programs, BadValues, testing::ValuesIn(guardCases),
                         [](const testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// Two pixels go bad in all four channels, (4, 5) with NaN and (11, 9) with infinity. Keeping them
// apart lets each be checked by itself in every output.
TEST_P(BadValues, NaNAndInfinityAreWrittenAsZero) {
  const GuardCase& k = GetParam();
  HarnessImage picture = testPicture();
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const int badPixels[2][2] = {{4, 5}, {11, 9}};
  for (int ch = 0; ch < 4; ++ch) {
    picture.at(badPixels[0][0], badPixels[0][1])[ch] = nan;
    picture.at(badPixels[1][0], badPixels[1][1])[ch] = inf;
  }
  GLuint program = buildBuiltInProgram(k.program);
  ASSERT_NE(program, 0u);
  GLuint input = createInputTexture(picture);
  std::vector<HarnessInput> inputs;
  // Every unit gets the same texture, so a program with several inputs meets the bad value in all
  // of them at the same place.
  for (int unit : k.units) inputs.push_back({unit, input});
  gl.glUseProgram(program);
  k.uniforms();
  std::vector<HarnessImage> out = drawFullScreen(program, size, size, k.outputs, inputs);
  ASSERT_EQ(out.size(), static_cast<size_t>(k.outputs));
  int zeroPixels = 0;
  for (int o = 0; o < k.outputs; ++o) {
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const float* p = out[o].at(x, y);
        for (int ch = 0; ch < 4; ++ch)
          ASSERT_TRUE(std::isfinite(p[ch]))
              << "output " << o << " pixel " << x << ", " << y << " channel " << ch;
        // The picture has no such pixel of its own, since red is at least 0.05 and alpha at least
        // 1.5.
        if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) ++zeroPixels;
      }
    }
    if (k.pixelOwnValue) {
      for (const auto& bad : badPixels) {
        const float* p = out[o].at(bad[0], bad[1]);
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0)
            << "output " << o << " at the bad pixel " << bad[0] << ", " << bad[1] << ": " << p[0] << " "
            << p[1] << " " << p[2] << " " << p[3];
      }
    }
  }
  EXPECT_GE(zeroPixels, 1) << "the bad values reach the output somewhere and are zeroed there";
  // The count runs over all outputs together, so the limit is 128 pixels for one output and 256
  // for two. It catches a program that passes the finite check by writing mostly zeros.
  EXPECT_LT(zeroPixels, k.outputs * size * size / 2) << "the rest of the picture comes through";
  glDeleteTextures(1, &input);
  gl.glDeleteProgram(program);
}

}  // namespace
