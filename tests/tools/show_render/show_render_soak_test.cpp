// show_render_soak_test.cpp — the whole built-in show rendered three times in one show-render
// process: every scene node is drawn in each pass, and the later passes hold no more memory than
// the first beyond a small bound, so whatever a frame or a pass allocates is given back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/show_render/frame_plan.h"
#include "tools/show_render/render_show.h"

namespace {

namespace fs = std::filesystem;

// How much more a pass may hold than the one before, as the README states. Between passes
// the figures move by tens of kB; a leak of 2.4 kB a frame reaches the heap's bound, a leaked
// 320x180 picture a frame passes the resident bound six times over. The software renderer's
// own pools sometimes take a block of 1 MiB more in one pass when the machine is busy (its
// drawing threads fall behind), and keep it; a leak grows in every pass. So a third pass, and
// the smaller of the two growths is what must stay within the bound.
constexpr long long residentGrowthKb = 4096;  // resident set at the end of a pass, and its peak
constexpr long long heapGrowthKb = 256;       // heap blocks in use at the end of a pass

// One frame a second: 2.3 beats apart, so the shortest scene node (16 beats) still draws seven
// frames, and the whole show is 109.
constexpr double framesPerSecond = 1;

constexpr int passes = 3;

// One "pass N of M: ..." line of show-render --repeat.
struct PassReport {
  int number = 0, passes = 0;
  long long frames = 0;
  int nodes = 0;
  long long residentKb = 0, peakKb = 0, heapKb = 0;
};

std::vector<PassReport> passReports(const std::string& out) {
  std::vector<PassReport> reports;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    PassReport r;
    if (std::sscanf(
            line.c_str(),
            "pass %d of %d: %lld frames, %d scene nodes drawn; resident %lld kB, peak %lld kB, heap in "
            "use %lld kB",
            &r.number, &r.passes, &r.frames, &r.nodes, &r.residentKb, &r.peakKb, &r.heapKb) == 7) {
      reports.push_back(r);
    }
  }
  return reports;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShowRenderSoak, TheWholeShowRenderedThriceDrawsEveryNodeAndHoldsNoMoreMemoryInTheLaterPasses) {
  // The frames the range holds, and the scene nodes that own one of them.
  RenderShow show = loadRenderShow("", "");
  double end = showEndBeat(show.model);
  int64_t frames = rangeFrameCount(0, end, framesPerSecond);
  int nodes = 0;
  for (const SceneNodeMoment& m : sceneNodeMoments(show.model)) {
    if (m.start >= end) continue;
    bool drawn = false;
    for (int64_t k = 0; k < frames && !drawn; ++k) {
      double beat = rangeFrameBeat(0, framesPerSecond, k);
      drawn = beat >= m.start && beat < m.end;
    }
    EXPECT_TRUE(drawn) << "node " << m.node << " (beats " << m.start << "-" << m.end << ") has no frame";
    nodes += 1;
  }
  ASSERT_GT(nodes, 1);

  fs::path scratch = fs::temp_directory_path() / ("show_render_soak_" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string command = "cd '" + scratch.string() +
                        "' && env -u DISPLAY -u WAYLAND_DISPLAY '" SHOW_RENDER_PATH "' --fps " +
                        std::to_string(framesPerSecond) + " --settle 0 --size 320x180 --repeat " +
                        std::to_string(passes) + " --quiet --out frames >out.txt 2>error.txt";
  int status = std::system(command.c_str());
  std::string out = readFile(scratch / "out.txt"), error = readFile(scratch / "error.txt");
  size_t pictures = 0;
  if (fs::is_directory(scratch / "frames")) {
    for (const auto& entry : fs::directory_iterator(scratch / "frames")) pictures += entry.is_regular_file();
  }
  fs::remove_all(scratch);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
  std::printf("%s", out.c_str());
  EXPECT_EQ(pictures, static_cast<size_t>(frames));

  std::vector<PassReport> reports = passReports(out);
  ASSERT_EQ(reports.size(), static_cast<size_t>(passes)) << out;
  for (int i = 0; i < passes; ++i) {
    EXPECT_EQ(reports[i].number, i + 1);
    EXPECT_EQ(reports[i].passes, passes);
    EXPECT_EQ(reports[i].frames, frames);
    EXPECT_EQ(reports[i].nodes, nodes);
    EXPECT_GT(reports[i].residentKb, 0);
    EXPECT_GE(reports[i].peakKb, reports[i].residentKb);
    EXPECT_GT(reports[i].heapKb, 0);
  }
  // What grew in both steps, first to second pass and second to third.
  auto steadyGrowth = [&](long long PassReport::*figure) {
    long long a = reports[1].*figure - reports[0].*figure, b = reports[2].*figure - reports[1].*figure;
    return std::min(a, b);
  };
  EXPECT_LE(steadyGrowth(&PassReport::residentKb), residentGrowthKb) << out;
  EXPECT_LE(steadyGrowth(&PassReport::peakKb), residentGrowthKb) << out;
  EXPECT_LE(steadyGrowth(&PassReport::heapKb), heapGrowthKb) << out;
}

}  // namespace
