// render_size_policy_test.cpp — the render sizes the player chooses for sequences of frame
// times, and the line of figures --stats prints.
#include "player/render_size_policy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "player/frame_clock.h"

namespace {

struct TimedRun {
  const char* name;
  int32_t startStep;                // 0: the window's size, as the show starts
  std::vector<float> frameSeconds;  // each frame's time, at the step chosen before it
  std::vector<int32_t> steps;       // the step chosen after each
};

// Repeats a frame time.
std::vector<float> times(int count, float seconds) {
  return std::vector<float>(static_cast<size_t>(count), seconds);
}
std::vector<int32_t> steps(int count, int32_t step) {
  return std::vector<int32_t>(static_cast<size_t>(count), step);
}
template <typename T>
std::vector<T> join(std::initializer_list<std::vector<T>> parts) {
  std::vector<T> all;
  for (const std::vector<T>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A software renderer: full size 0.9 s, half 0.25 s, a quarter 0.07 s.
const TimedRun runs[] = {
    {"a GPU's frames stay at the window's size", 0, times(200, 0.017f), steps(200, 0)},
    {"one slow frame alone, or slow frames apart, change nothing",
     0,
     {0.017f, 0.5f, 0.017f, 0.3f, 0.017f, 0.017f, 0.2f, 0.017f},
     steps(8, 0)},
    {"a frame just at the limit is not slow", 0, times(20, 0.1f), steps(20, 0)},
    {"the first frame at a size is not judged, then two slow ones shrink it",
     0,
     {0.9f, 0.9f, 0.9f, 0.25f, 0.25f, 0.25f, 0.07f, 0.07f, 0.07f},
     {0, 0, 1, 1, 1, 2, 2, 2, 2}},
    {"it shrinks no further than an eighth", 0, times(12, 0.5f), {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}},
    {"eight cheap frames after the unjudged one grow it, step by step", 2,
     join<float>({times(9, 0.01f), times(9, 0.01f)}), join<int32_t>({steps(8, 2), steps(9, 1), steps(1, 0)})},
    {"a frame of 0.02 s is not cheap", 3, times(30, 0.02f), steps(30, 3)},
    {"a growth taken back doubles the cheap frames the next one needs", 2,
     join<float>({times(9, 0.01f), {0.2f, 0.2f, 0.2f}, times(16, 0.01f), times(1, 0.01f)}),
     join<int32_t>({steps(8, 2), steps(1, 1), {1, 1, 2}, steps(16, 2), steps(1, 1)})},
};

class RenderSizePolicyRuns : public testing::TestWithParam<TimedRun> {};

TEST_P(RenderSizePolicyRuns, ChoosesTheseSteps) {
  const TimedRun& run = GetParam();
  ASSERT_EQ(run.frameSeconds.size(), run.steps.size());
  RenderSizePolicy policy;
  policy.step = run.startStep;
  std::vector<int32_t> chosen;
  for (float seconds : run.frameSeconds) chosen.push_back(nextRenderSizeStep(policy, seconds));
  EXPECT_EQ(chosen, run.steps) << run.name;
}

// Each run is named by its description, its words joined.
std::string runName(const testing::TestParamInfo<TimedRun>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, RenderSizePolicyRuns, testing::ValuesIn(runs), runName);

// A scene at the edge: a quarter takes 0.015 s and half 0.15 s. Each try at half costs three
// frames, and the waits between tries double, so over 2000 frames it tries only a few times.
TEST(RenderSizePolicy, ASizeAtTheEdgeIsTriedLessAndLessOften) {
  RenderSizePolicy policy;
  policy.step = 2;
  int tries = 0;
  for (int frame = 0; frame < 2000; ++frame) {
    int32_t before = policy.step;
    int32_t after = nextRenderSizeStep(policy, before == 2 ? 0.015f : 0.15f);
    if (after < before) ++tries;
  }
  EXPECT_GE(tries, 3);
  EXPECT_LE(tries, 8);
}

struct FiguresCase {
  std::vector<std::pair<int, int>> sizes;  // one per frame
  double seconds;
  const char* line;
};

TEST(PlayFigures, TheLineCountsFramesSecondsRateAndTheSizesUsed) {
  const FiguresCase cases[] = {
      {{}, 2.0, "show: 0 frames in 2.0 s, 0.0 frames/s\n"},
      {{{1280, 720}}, 0.0, "show: 1 frame in 0.0 s, 0.0 frames/s, render size 1280x720\n"},
      {{{1280, 720}, {640, 360}, {320, 180}, {640, 360}},
       0.5,
       "show: 4 frames in 0.5 s, 8.0 frames/s, render sizes 320x180-1280x720\n"},
      {{{320, 180}, {640, 360}, {320, 180}},
       0.36,
       "show: 3 frames in 0.4 s, 8.3 frames/s, render sizes 320x180-640x360\n"},
  };
  for (const FiguresCase& c : cases) {
    PlayFigures figures;
    for (auto [width, height] : c.sizes) countFrame(figures, width, height);
    char line[160];
    formatPlayFigures(figures, c.seconds, line, sizeof line);
    EXPECT_EQ(std::string(line), c.line);
  }
}

}  // namespace
