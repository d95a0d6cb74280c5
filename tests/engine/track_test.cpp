// track_test.cpp — key interpolation, blend modes, the order of clips and the time remap.
#include "engine/track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math.h"
#include "shell/show_globals.h"
#include "tests/engine/engine_fixture.h"

namespace {

using Keys = std::vector<TestKey>;

// Checks track evaluation from single segments up to whole frames. Table cases and hand-written
// formulas feed keys straight to evaluateTrack and compare the values it returns. The clip
// fixtures go through the engine instead: they add parameters, push clips with tracks, call
// evaluateTracks for a time and read the resulting slots. Parameters must exist before a track
// refers to them, and the order in which clips are added is part of what is tested. The last group
// adds enough parameters to reach the time remap slot.
struct InterpolationCase {
  const char* name;
  int kind;
  Keys keys;
  float x;
  float expected;
};

// Both keys lie on the line x - 1, so extrapolation is easy to check: x = 0 gives -1 and x = 31
// gives 30.
const Keys twoKeys = {{1, {0}}, {19, {18}}};
const Keys steps = {{0, {1}}, {2, {5}}, {4, {9}}};
const Keys parabola = {{0, {0}}, {1, {1}}, {2, {4}}, {3, {9}}};
// The gaps of 1, 2 and 3 beats differ, so a formula that ignores key spacing gives a wrong slope
// here.
const Keys bent = {{0, {0}}, {1, {2}}, {3, {3}}, {6, {10}}};
// Changes a copy, so `bent` stays as it is for other cases. Keys 1 and 2 are the two ends of the
// segment that holds x = 2.
Keys bentWithFlags(uint8_t first, uint8_t second) {
  Keys keys = bent;
  keys[1].flags = first;
  keys[2].flags = second;
  return keys;
}

// Hermite references, worked out by hand on the segment from key 1 to key 2 of `bent` at
// x = 2 (f = 0.5, d12 = 2): slopes m01 = 2, m12 = 0.5, m23 = 7/3.
const float hermiteLeaveAndArrive =
    2.5f + 0.125f * (2.0f - 0.5f) * 2.0f - 0.125f * (7.0f / 3.0f - 0.5f) * 2.0f;
// The 0.125 factors are the Hermite weights at f = 0.5: f³ - 2f² + f = 0.125 and f³ - f² = -0.125.
// Key 1 takes the average slope (2 + 0.5) / 2 = 1.25, and the result is about 2.4583.
const float hermiteSmoothBoth =
    2.5f + 0.125f * (1.25f - 0.5f) * 2.0f - 0.125f * ((0.5f + 7.0f / 3.0f) / 2.0f - 0.5f) * 2.0f;

// Expected values follow from the keys. Cosine blend halfway has w = 0.5, the segment's own line
// at 2.5 and both neighbour lines at 1.5, so 0.5 * (2.5 + 0.75 + 0.75) = 2. The clamped Hermite
// case starts from the linear 0.5 and adds 0.125 * (0 - 1) for the flat start, giving 0.375.
const InterpolationCase interpolationCases[] = {
    {"one key holds before", interpolationLinear, {{3, {7}}}, -5, 7},
    {"one key holds at", interpolationHermite, {{3, {7}}}, 3, 7},
    {"one key holds after", interpolationCatmullRom, {{3, {7}}}, 100, 7},
    {"two keys extrapolate backwards", interpolationLinear, twoKeys, 0, -1},
    {"two keys extrapolate forwards", interpolationLinear, twoKeys, 31, 30},
    {"two keys between", interpolationLinear, twoKeys, 10, 9},
    {"two Hermite keys are linear", interpolationHermite, twoKeys, 31, 30},
    {"linear past the last of three", interpolationLinear, {{0, {0}}, {1, {1}}, {2, {3}}}, 3, 5},
    {"step before the key time", interpolationStep, steps, 1.999f, 1},
    {"step at exactly a key time", interpolationStep, steps, 2, 5},
    {"step at the last key", interpolationStep, steps, 4, 9},
    {"step holds after the end", interpolationStep, steps, 10, 9},
    {"step holds before the start", interpolationStep, steps, -1, 1},
    {"catmull-rom follows the parabola", interpolationCatmullRom, parabola, 1.5f, 2.25f},
    {"cosine blend at f = 0", interpolationCosineBlend, parabola, 1, 1},
    {"cosine blend at the next key", interpolationCosineBlend, parabola, 2, 4},
    {"cosine blend halfway", interpolationCosineBlend, parabola, 1.5f, 2},
    {"hermite flags 0 is linear", interpolationHermite, bentWithFlags(0, 0), 2, 2.5f},
    {"hermite leaves and arrives along the neighbours", interpolationHermite, bentWithFlags(2, 1), 2,
     hermiteLeaveAndArrive},
    {"hermite flags 3 smooths both sides", interpolationHermite, bentWithFlags(3, 3), 2, hermiteSmoothBoth},
    {"hermite flag 1 on the first key changes nothing", interpolationHermite, bentWithFlags(1, 0), 2, 2.5f},
    // Key 0 with flag 2 leaves along the slope to the clamped key one beat before it: 0.
    {"hermite clamped neighbour", interpolationHermite, {{0, {0}, 2}, {1, {1}}, {2, {3}}}, 0.5f, 0.375f},
    {"unknown kind gives zero", 7, parabola, 1.5f, 0},
    {"unknown kind with two keys is linear", 7, twoKeys, 10, 9},
    {"negative kind with two keys gives zero", -1, twoKeys, 10, 0},
};

class TrackEvaluation : public EngineTest {};

}  // namespace

TEST_F(TrackEvaluation, InterpolationKinds) {
  // No case expects 42, so a result that wrongly fell back to the parameter's default would show
  // up.
  int parameter = addTestParameter({42});
  for (const InterpolationCase& c : interpolationCases) {
    SCOPED_TRACE(c.name);
    DynArray<float> values;
    evaluateTrack(makeTrack(parameter, c.keys), c.x, c.kind, values);
    // An assertion, not an expectation, because the next line reads element 0.
    ASSERT_EQ(values.count, 1u);
    EXPECT_NEAR(values[0], c.expected, 1e-5f);
  }
}

namespace {

// The formulas written out term by term in single precision, in the order they are stated:
// f³ and f² are powers of f taken before the coefficients multiply them.
float catmullRomByHand(float f, float y0, float y1, float y2, float y3) {
  // At f = 0 only a0 is left, giving y1; at f = 1 the four coefficients add up to y2. The curve
  // therefore passes through both keys of its segment.
  float a0 = y1;
  float a1 = 0.5f * (y2 - y0);
  float a2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
  float a3 = 1.5f * y1 - 0.5f * y0 - 1.5f * y2 + 0.5f * y3;
  float f2 = f * f;
  float f3 = f2 * f;
  return a3 * f3 + a2 * f2 + a1 * f + a0;
}

// Both keys of the segment with flags 3: each end takes the average of its two slopes.
float hermiteSmoothByHand(float x, const float t[4], const float y[4]) {
  float d12 = t[2] - t[1];
  float m01 = (y[1] - y[0]) / (t[1] - t[0]);
  float m12 = (y[2] - y[1]) / d12;
  float m23 = (y[3] - y[2]) / (t[3] - t[2]);
  // The tangents enter below only as their difference from m12. If both equal m12 the correction
  // terms vanish and the straight line is left.
  float tangent1 = (m01 + m12) / 2.0f;
  float tangent2 = (m12 + m23) / 2.0f;
  float f = (x - t[1]) / d12;
  float f2 = f * f;
  float f3 = f2 * f;
  float result = (1.0f - f) * y[1] + f * y[2];
  result = result + (f3 - 2.0f * f2 + f) * (tangent1 - m12) * d12;
  result = result + (f3 - f2) * (tangent2 - m12) * d12;
  return result;
}

// Averages the segment's own line with a cosine-weighted mix of the two neighbouring lines, each
// extended to x. At f = 0 the weight w is 0 and both parts equal y[1], so the curve meets the key.
float cosineBlendByHand(float x, const float t[4], const float y[4]) {
  float f = (x - t[1]) / (t[2] - t[1]);
  // Takes the cosine from mathCos because the result is compared exactly; another cosine could
  // differ in the last bit.
  float w = (1.0f - mathCos(f * 3.1415927f)) / 2.0f;
  float l12 = (1.0f - f) * y[1] + f * y[2];
  float g01 = (x - t[0]) / (t[1] - t[0]);
  float l01 = (1.0f - g01) * y[0] + g01 * y[1];
  float g23 = (x - t[2]) / (t[3] - t[2]);
  float l23 = (1.0f - g23) * y[2] + g23 * y[3];
  return 0.5f * (l12 + (1.0f - w) * l01 + w * l23);
}

// Gaps of about 0.7, 1.6 and 0.6 keep the divisions by key distance from dropping out, as they
// would with keys one beat apart.
const float unevenTimes[4] = {0.0f, 0.7f, 2.3f, 2.9f};
const float unevenValues[4] = {0.3f, 1.1f, 0.4f, 2.5f};
Keys unevenKeys(uint8_t flags) {
  Keys keys;
  for (int k = 0; k < 4; ++k) keys.push_back({unevenTimes[k], {unevenValues[k]}, flags});
  return keys;
}
const Keys fallingKeys = {{0, {0.1f}}, {1, {0.7f}}, {2, {1.3f}}, {3, {-2.2f}}};
// Past the last of fallingKeys, the window's last position is clamped one beat on.
const float clampedTimes[4] = {1.0f, 2.0f, 3.0f, 4.0f};
// The repeated -2.2 makes the last neighbour line flat, so past the end the blend mixes toward a
// constant.
const float clampedValues[4] = {0.7f, 1.3f, -2.2f, -2.2f};

}  // namespace

// Expected values are computed at run time by the helpers above, in float. Reordering terms there
// or in the evaluator can change the rounding and fail this test. Past the last key the final
// segment stays in use: at x = 4.3 Catmull-Rom starts from key 2, so f is about 2.3, not a value
// within 0 to 1.
TEST_F(TrackEvaluation, TheFormulasBitForBit) {
  int parameter = addTestParameter({0});
  struct Case {
    const char* name;
    int kind;
    Keys keys;
    float x;
    float expected;
  } cases[] = {
      {"catmull-rom inside",
       interpolationCatmullRom,
       {{0, {1}}, {1, {3}}, {2, {2}}, {3, {7}}},
       1.77f,
       catmullRomByHand(1.77f - 1.0f, 1, 3, 2, 7)},
      {"catmull-rom past the last key", interpolationCatmullRom, fallingKeys, 4.3f,
       catmullRomByHand(4.3f - 2.0f, 0.7f, 1.3f, -2.2f, -2.2f)},
      {"hermite smoothing both ends", interpolationHermite, unevenKeys(3), 1.6f,
       hermiteSmoothByHand(1.6f, unevenTimes, unevenValues)},
      {"cosine blend", interpolationCosineBlend, unevenKeys(0), 1.1f,
       cosineBlendByHand(1.1f, unevenTimes, unevenValues)},
      {"cosine blend past the last key", interpolationCosineBlend, fallingKeys, 3.4f,
       cosineBlendByHand(3.4f, clampedTimes, clampedValues)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynArray<float> values;
    evaluateTrack(makeTrack(parameter, c.keys), c.x, c.kind, values);
    // Exact equality on purpose; a tolerance would hide a changed order of operations.
    EXPECT_EQ(values[0], c.expected);
  }
}

TEST_F(TrackEvaluation, EveryComponentIsInterpolatedAndNoKeysGiveTheDefaults) {
  int parameter = addTestParameter({1, 2, 3});
  DynArray<float> values;
  // x = 1 is halfway between the keys, so the components are the midpoints 1, 20 and 0.
  evaluateTrack(makeTrack(parameter, {{0, {0, 10, -4}}, {2, {2, 30, 4}}}), 1, interpolationLinear, values);
  ASSERT_EQ(values.count, 3u);
  EXPECT_FLOAT_EQ(values[0], 1);
  EXPECT_FLOAT_EQ(values[1], 20);
  EXPECT_FLOAT_EQ(values[2], 0);
  // The same array is passed again, so the defaults must replace the earlier 1, 20, 0 and not be
  // appended to them.
  evaluateTrack(makeTrack(parameter, {}), 1, interpolationLinear, values);
  ASSERT_EQ(values.count, 3u);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[2], 3);
}

TEST_F(TrackEvaluation, CatmullRomReplacesNanCoefficientsWithZero) {
  int parameter = addTestParameter({0});
  DynArray<float> values;
  // A NaN in key 0 makes a1, a2 and a3 NaN; dropped, they leave a0 = y1.
  evaluateTrack(makeTrack(parameter, {{0, {NAN}}, {1, {1}}, {2, {2}}, {3, {3}}}), 1.5f,
                interpolationCatmullRom, values);
  // NaN compares unequal to everything, so this also shows that no NaN reached the result.
  EXPECT_EQ(values[0], 1);
}

TEST_F(TrackEvaluation, ArithmeticIsSinglePrecision) {
  int parameter = addTestParameter({0});
  DynArray<float> values;
  float x = 0.3f;
  evaluateTrack(makeTrack(parameter, {{0.1f, {0.7f}}, {0.9f, {1.3f}}}), x, interpolationLinear, values);
  // Each step is stored as a float. Intermediate results kept in double could round to a different
  // last bit and break the equality below.
  float f = (x - 0.1f) / (0.9f - 0.1f);
  float expected = (1.0f - f) * 0.7f + f * 1.3f;
  EXPECT_EQ(values[0], expected);
}

namespace {

class ClipEvaluation : public EngineTest {
 protected:
  // The clip enters the engine's list before it has tracks; callers push them through the returned
  // pointer. The order of calls is the order in which clips apply.
  Clip* addClip(float start, float end, int blendMode, int interpolation = interpolationLinear) {
    Clip* clip = new Clip;
    clip->start = start;
    clip->end = end;
    clip->blendMode = blendMode;
    clip->interpolation = interpolation;
    engine().clips.push(clip);
    return clip;
  }
  // Slots count floats, not parameters: after a one-float and a two-float parameter, the second
  // one occupies slots 1 and 2.
  float slot(int s) const { return engine().parameters.current[static_cast<uint32_t>(s)]; }
};

}  // namespace

// With default 10 and key value 3, add gives 13 and multiply 30. A track without keys evaluates to
// the default itself, so adding it gives 10 + 10 = 20.
TEST_F(ClipEvaluation, BlendModesAgainstTheBankAndItsDefaults) {
  struct Case {
    const char* name;
    int blendMode;
    bool withKeys;
    float expected;
  } cases[] = {
      {"replace", blendReplace, true, 3},       {"add", blendAdd, true, 13},
      {"multiply", blendMultiply, true, 30},    {"mode 3 writes nothing", 3, true, 10},
      {"mode -1 writes nothing", -1, true, 10}, {"add of no keys adds the defaults", blendAdd, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty engine, so that its parameter lands in slot 0 and no earlier clip
    // also writes there.
    resetEngine();
    int parameter = addTestParameter({10});
    Clip* clip = addClip(0, 10, c.blendMode);
    clip->tracks.push(makeTrack(parameter, c.withKeys ? Keys{{0, {3}}} : Keys{}));
    evaluateTracks(5);
    EXPECT_EQ(slot(0), c.expected);
  }
}

// Slot 0 is replaced by 5 and then gets 1 added, giving 6; in the opposite order it would end at
// 5. The multiply clip turns the defaults 2, 2 into 6, 8.
TEST_F(ClipEvaluation, ABankIsResetEveryFrameAndClipsApplyInListOrder) {
  int a = addTestParameter({1});
  int b = addTestParameter({2, 2});
  addClip(0, 10, blendReplace)->tracks.push(makeTrack(a, {{0, {5}}}));
  addClip(0, 10, blendAdd)->tracks.push(makeTrack(a, {{0, {1}}}));
  addClip(5, 10, blendMultiply)->tracks.push(makeTrack(b, {{0, {3, 4}}}));
  evaluateTracks(5);
  EXPECT_EQ(slot(0), 6);
  EXPECT_EQ(slot(1), 6);
  EXPECT_EQ(slot(2), 8);
  evaluateTracks(4.5f);  // the multiply clip is not active: its slots are back at the defaults
  EXPECT_EQ(slot(0), 6);
  EXPECT_EQ(slot(1), 2);
  EXPECT_EQ(slot(2), 2);
  EXPECT_EQ(showTime, 4.5f);
}

// The range is half open, so of two clips that meet at t = 4 only the later one is active there.
TEST_F(ClipEvaluation, AClipIsActiveAtItsStartAndNotAtItsEnd) {
  int a = addTestParameter({0});
  addClip(2, 4, blendReplace)->tracks.push(makeTrack(a, {{0, {1}}}));
  struct Case {
    float t, expected;
  } cases[] = {{1.999f, 0}, {2, 1}, {3.999f, 1}, {4, 0}};
  for (const Case& c : cases) {
    evaluateTracks(c.t);
    EXPECT_EQ(slot(0), c.expected) << "t " << c.t;
  }
}

TEST_F(ClipEvaluation, TracksSeeClipLocalTime) {
  int a = addTestParameter({0});
  addClip(10, 30, blendReplace)->tracks.push(makeTrack(a, {{0, {0}}, {20, {20}}}));
  // Show time 17 is 7 beats into a clip that starts at 10, and the ramp returns that local time.
  evaluateTracks(17);
  EXPECT_EQ(slot(0), 7);
}

namespace {

// A bank that reaches the remap slot: 295 one-float parameters, then the remap value at −1.
class TimeRemap : public ClipEvaluation {
 protected:
  void SetUp() override {
    ClipEvaluation::SetUp();
    // With one float per parameter, parameter index and slot number agree, which is why the tests
    // below can pass 1, 2 or 3 to makeTrack and read the same slot.
    for (int i = 0; i < timeRemapSlot; ++i) addTestParameter({0});
    remap = addTestParameter({-1});
  }
  int remap = 0;
};

}  // namespace

// A slot value of -1 means no remap: the clip is evaluated at the frame's own time.
TEST_F(TimeRemap, WithTheSlotAtMinusOneEveryClipSeesTheFramesTime) {
  addClip(0, 100, blendReplace)->tracks.push(makeTrack(1, {{0, {0}}, {100, {100}}}));
  evaluateTracks(42);
  EXPECT_EQ(slot(1), 42);
  EXPECT_EQ(slot(timeRemapSlot), -1);
  EXPECT_EQ(showTime, 42);
}

// The value 0.5 is a fraction of the driving clip's range: 10 + 0.5 * (30 - 10) = 20. The slot and
// showTime both end up holding that new time.
TEST_F(TimeRemap, AClipDrivingTheSlotRemapsTheClipsAfterIt) {
  Keys ramp = {{0, {0}}, {100, {100}}};
  addClip(0, 100, blendReplace)->tracks.push(makeTrack(1, ramp));  // before the remap: sees 15
  addClip(10, 30, blendReplace)->tracks.push(makeTrack(remap, {{0, {0.5f}}}));
  addClip(0, 100, blendReplace)->tracks.push(makeTrack(2, ramp));  // after it: sees 20
  evaluateTracks(15);
  EXPECT_FLOAT_EQ(slot(1), 15);
  EXPECT_FLOAT_EQ(slot(2), 20);
  EXPECT_EQ(slot(timeRemapSlot), 20);
  EXPECT_EQ(showTime, 20);
}

// The first clip moves time to 20. The second one's 0.75 stays as it is, where a second remap
// would give 0.75 * 50 = 37.5. The last clip then takes its time from the slot, so its ramp yields
// 0.75.
TEST_F(TimeRemap, TheRemapFiresAtMostOncePerFrame) {
  Keys ramp = {{0, {0}}, {100, {100}}};
  addClip(10, 30, blendReplace)->tracks.push(makeTrack(remap, {{0, {0.5f}}}));
  // Active at the remapped time 20; writes 0.75 into the slot, which is not remapped again.
  addClip(0, 50, blendReplace)->tracks.push(makeTrack(remap, {{0, {0.75f}}}));
  addClip(0, 100, blendReplace)->tracks.push(makeTrack(3, ramp));
  evaluateTracks(15);
  EXPECT_EQ(slot(timeRemapSlot), 0.75f);
  EXPECT_NEAR(slot(3), 0.75f, 1e-6f);
  // The next frame starts from the default again.
  evaluateTracks(60);
  EXPECT_EQ(slot(timeRemapSlot), -1);
  EXPECT_FLOAT_EQ(slot(3), 60);
}

TEST_F(TimeRemap, TheRemapUsesTheRangeOfTheClipThatChangedTheSlot) {
  addClip(10, 30, blendAdd)->tracks.push(makeTrack(remap, {{0, {1.25f}}}));  // -1 + 1.25 = 0.25
  evaluateTracks(12);
  // The fraction is the slot's value after blending, not the key's: 10 + 0.25 * (30 - 10) = 15.
  EXPECT_EQ(slot(timeRemapSlot), 15);
}

// The bank has a single slot, so the evaluator must notice that the remap slot does not exist and
// keep the frame's time.
TEST_F(ClipEvaluation, ABankWithoutTheRemapSlotIsNeverRemapped) {
  int a = addTestParameter({0});
  addClip(0, 10, blendReplace)->tracks.push(makeTrack(a, {{0, {0}}, {10, {10}}}));
  evaluateTracks(3);
  EXPECT_EQ(slot(0), 3);
  EXPECT_EQ(showTime, 3);
}
