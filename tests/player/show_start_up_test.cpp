// show_start_up_test.cpp — the real player's whole start-up as its buffer swaps record it: the
// black first frame, the 68 counted loading pictures in order (each may be presented again
// while a long step runs), the last one held for a second, eight black frames, then the show.
// The times of the record are written to the test's output: the longest wait between two
// loading frames, each probe build and the time to the first show frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/player/show_process.h"

namespace {

constexpr int loadingTimeoutMs = 12 * 60 * 1000;  // a software renderer on a busy machine
constexpr int loadingTotal = 68;

struct Swap {
  double ms = 0;
  bool loading = false;  // the GL state the loading screen leaves
  bool black = false;
  int lit = 0;
};

// Segments lit for step of total: segment i shows when i / 115 is not above step / total.
int litFor(int step, int total) {
  int lit = 0;
  for (int i = 0; i < 115; ++i)
    if (float(i) / 115 <= float(step) / float(total)) lit += 1;
  return lit;
}

std::vector<Swap> readRecord(const std::string& path) {
  std::vector<Swap> swaps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Swap s;
    int loading = 0, black = 0;
    if (fields >> s.ms >> loading >> black >> s.lit) {
      s.loading = loading != 0;
      s.black = black != 0;
      swaps.push_back(s);
    }
  }
  return swaps;
}

TEST(ShowStartUp, SixtyEightLoadingPicturesThenOneSecondThenEightBlackFramesThenTheShow) {
  // Named by this process: another tree's test run on the machine writes its own.
  const std::string record =
      ::testing::TempDir() + "show_start_up_swaps_" + std::to_string(::getpid()) + ".txt";
  std::remove(record.c_str());
  ShowProcess show = startShow({{"LD_PRELOAD", SWAP_RECORD_SHIM}, {"SHOW_TEST_SWAP_RECORD", record}});
  // Until the show has drawn a few frames.
  std::vector<Swap> swaps;
  for (int waited = 0; waited < loadingTimeoutMs && isRunning(show); waited += 500) {
    swaps = readRecord(record);
    if (std::count_if(swaps.begin(), swaps.end(), [](const Swap& s) { return !s.loading; }) >= 3) break;
    waitForExit(show, 500);
  }
  const std::optional<int> ended = waitForExit(show, 0);
  stopShow(show);
  swaps = readRecord(record);
  std::remove(record.c_str());
  ASSERT_FALSE(ended.has_value()) << "the player ended with " << *ended << "; its standard error:\n"
                                  << standardError(show);
  ASSERT_FALSE(swaps.empty());

  // The black first frame, then the loading pictures: each counted step shows a bar one or two
  // segments longer than the one before; presenting a picture again keeps its length.
  EXPECT_TRUE(swaps[0].black && swaps[0].loading) << "the first frame is black";
  std::vector<int> firstSwapOfStep;  // index into swaps where each step first shows
  double longestGap = 0;
  int longestGapStep = 0;  // the counted step whose picture was up during the longest gap
  size_t i = 1;
  for (; i < swaps.size() && swaps[i].loading && !swaps[i].black; ++i) {
    const int step = static_cast<int>(firstSwapOfStep.size());
    if (step < loadingTotal && swaps[i].lit == litFor(step, loadingTotal)) {
      firstSwapOfStep.push_back(static_cast<int>(i));
    } else {
      ASSERT_FALSE(firstSwapOfStep.empty()) << "swap " << i << " shows " << swaps[i].lit << " segments";
      ASSERT_EQ(swaps[i].lit, litFor(step - 1, loadingTotal))
          << "swap " << i << " neither repeats step " << step - 1 << " nor shows the next";
    }
    if (i > 1 && swaps[i].ms - swaps[i - 1].ms > longestGap) {
      longestGap = swaps[i].ms - swaps[i - 1].ms;
      longestGapStep = static_cast<int>(firstSwapOfStep.size()) - 1;
    }
  }
  ASSERT_EQ(firstSwapOfStep.size(), size_t(loadingTotal)) << "counted loading pictures";
  EXPECT_EQ(swaps[i - 1].lit, 114) << "the last picture is 67 of 68: the bar never shows full";

  // One second on the last picture, then eight black frames drawn by the loading screen.
  ASSERT_LT(i + 8, swaps.size());
  EXPECT_GE(swaps[i].ms - swaps[i - 1].ms, 950.0) << "the last picture stays up for a second";
  for (size_t b = i; b < i + 8; ++b) {
    EXPECT_TRUE(swaps[b].black) << "swap " << b;
    EXPECT_TRUE(swaps[b].loading) << "swap " << b;
  }
  // Then the show, which leaves the state of its last pass.
  EXPECT_FALSE(swaps[i + 8].loading) << "the frame after the eight black ones is the show's";

  // Steps 54 and 55 follow the two probe builds (after the first frame, 40 programs, 12 nodes
  // and the text layer).
  auto at = [&](int step) {
    return swaps[static_cast<size_t>(firstSwapOfStep[static_cast<size_t>(step)])].ms;
  };
  const double probes = at(55) - at(53);
  std::printf(
      "start-up: first show frame after %.1f s; longest wait between loading frames %.2f s (on the "
      "way to step %d); probe builds %.2f s and %.2f s (%.2f s together)\n",
      swaps[i + 8].ms / 1000, longestGap / 1000, longestGapStep + 1, (at(54) - at(53)) / 1000,
      (at(55) - at(54)) / 1000, probes / 1000);
  ::testing::Test::RecordProperty("firstShowFrameMs", static_cast<int>(swaps[i + 8].ms));
  ::testing::Test::RecordProperty("longestLoadingGapMs", static_cast<int>(longestGap));
  ::testing::Test::RecordProperty("probeBuildsMs", static_cast<int>(probes));
}

}  // namespace
