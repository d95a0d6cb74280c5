// preview_reload_bench.cpp — from the save of an edited show text to the new picture in
// show-preview's window, on the built-in show at a quarter of its size (320 x 180): the time is
// taken from the moment the test renames the saved file into place until the window's picture
// has changed, and printed beside the preview's own figure for the reload. The bound, 1 s, is
// judged only where asked for (SHOW_BENCH_LIMITS=1, as scripts/bench.sh sets it on an idle
// machine); elsewhere the times are reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/show_display.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double boundMilliseconds = 1000;
constexpr int edits = 6;
// Node 11, the close-ups on the material grid, holds beat 82; cut short, it leaves the beat to
// no node, and the picture goes black; restored, it comes back.
constexpr double beat = 82;
const char* const wholeNode = "node 11 raymarch 74 99 replace linear";
const char* const shortNode = "node 11 raymarch 74 80 replace linear";

bool limitsJudged() {
  const char* value = std::getenv("SHOW_BENCH_LIMITS");
  return value != nullptr && std::string(value) == "1";
}

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The window's pixels, every fourth one each way.
std::vector<uint32_t> sample(Display* display, Window window) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(display, window, 0, 0, 1280, 680, AllPlanes, ZPixmap);
  if (!image) return pixels;
  for (int y = 0; y < 680; y += 4)
    for (int x = 0; x < 1280; x += 4)
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

// The share of sampled pixels that differ by more than 8 levels in a channel.
double changedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
      if (d > 8 || d < -8) {
        ++changed;
        break;
      }
    }
  }
  return static_cast<double>(changed) / static_cast<double>(a.size());
}

class PreviewReloadBench : public ShowDisplayTest {};

TEST_F(PreviewReloadBench, FromTheSaveOfTheShowTextToTheNewPictureAtAQuarterOfTheSize) {
  fs::path folder = fs::temp_directory_path() / ("preview_reload_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::path showFile = folder / "show.txt";
  const std::string whole = readWhole(SHOW_TEXT_FILE);
  ASSERT_NE(whole.find(wholeNode), std::string::npos);
  std::string cut = whole;
  cut.replace(cut.find(wholeNode), std::string(wholeNode).size(), shortNode);
  std::ofstream(showFile, std::ios::binary) << whole;

  // The probes are left out: the start-up is shorter, and a reload keeps the probes either way.
  show = startShow({}, {}, "",
                   {"--show", showFile.string(), "--images", SHOW_CARD_DIR, "--beat", std::to_string(beat),
                    "--paused", "--render-size", "320x180", "--music", SHOW_MUSIC_FILE, "--default-probe"},
                   SHOW_PREVIEW_PATH);
  auto deadline = Clock::now() + std::chrono::seconds(900);
  while (Clock::now() < deadline && isRunning(show) &&
         standardOutput(show).find("show-preview: paused on") == std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(standardOutput(show).find("show-preview: paused on"), std::string::npos) << standardError(show);
  std::vector<Window> windows = windowsOfProcess(display, show.pid);
  ASSERT_EQ(windows.size(), 1u);
  Window window = windows[0];
  std::this_thread::sleep_for(std::chrono::seconds(2));

  std::vector<double> saveToPicture, ownFigures;
  const std::regex reloaded(R"(reloaded show\.txt in ([0-9]+) ms)");
  for (int i = 0; i < edits; ++i) {
    std::vector<uint32_t> before = sample(display, window);
    size_t outputBefore = standardOutput(show).size();
    fs::path aside = showFile.string() + ".saving";
    std::ofstream(aside, std::ios::binary) << (i % 2 == 0 ? cut : whole);
    Clock::time_point saved = Clock::now();
    fs::rename(aside, showFile);
    bool changed = false;
    while (!changed && Clock::now() - saved < std::chrono::seconds(120)) {
      changed = changedShare(before, sample(display, window)) > 0.2;
      if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(changed) << "edit " << i << ": the picture did not change; " << standardError(show);
    double took = std::chrono::duration<double, std::milli>(Clock::now() - saved).count();
    saveToPicture.push_back(took);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::smatch match;
    std::string out = standardOutput(show).substr(outputBefore);
    double own = std::regex_search(out, match, reloaded) ? std::stod(match[1]) : -1;
    ownFigures.push_back(own);
    std::printf("edit %d: save to picture %.0f ms; the preview's own figure %.0f ms\n", i, took, own);
  }
  std::vector<double> sorted = saveToPicture;
  std::sort(sorted.begin(), sorted.end());
  double median = 0.5 * (sorted[edits / 2 - 1] + sorted[edits / 2]);
  std::printf("save to new picture at 320x180: median %.0f ms, slowest %.0f ms (bound %.0f ms, %s)\n", median,
              sorted.back(), boundMilliseconds,
              limitsJudged() ? "judged" : "reported only; SHOW_BENCH_LIMITS=1 judges it");
  RecordProperty("median_ms", std::to_string(median));
  if (limitsJudged()) {
    EXPECT_LE(median, boundMilliseconds);
  }
  sendKey(display, window, XK_Escape, true);
  EXPECT_EQ(waitForExitOrStop(show, 60000), std::optional<int>(0));
  fs::remove_all(folder);
}

}  // namespace
