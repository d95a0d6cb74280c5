// preview_window_test.cpp — show-preview as an author runs it, on the private display: keys sent
// as X events, the show text and a shader edited from the test, the window read back.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/player/show_display.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A start-up compiles the 40 programs on a software renderer, on a machine that may be busy.
constexpr int startUpSeconds = 300;
// A reload or a run-up at 160 x 90; far more than the preview needs, for a loaded machine.
constexpr int answerSeconds = 120;
constexpr double beatsPerFrameAt60 = 2.3 / 60.0;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeWhole(const fs::path& path, const std::string& text) {
  // Written aside and renamed into place, as editors save: the preview never reads half a file.
  fs::path aside = path.string() + ".saving";
  std::ofstream(aside, std::ios::binary) << text;
  fs::rename(aside, path);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The compute-mesh example with its scene split in two nodes, 0-8 and 8-16 (the clips after
// them renumbered).
std::string twoNodeShow() {
  std::string text = readWhole(EXAMPLE_SHOW_DIR "/compute_mesh.txt");
  text = std::regex_replace(text, std::regex("\nclip 4 "), "\nclip 5 ");
  text = std::regex_replace(text, std::regex("\nclip 3 "), "\nclip 4 ");
  text = std::regex_replace(text, std::regex("\nclip 2 "), "\nclip 3 ");
  return replaced(text, "node 1 computemesh 0 16 replace linear",
                  "node 1 computemesh 0 8 replace linear\nnode 2 computemesh 8 16 replace linear");
}

class PreviewWindowTest : public ShowDisplayTest {
 protected:
  void SetUp() override {
    ShowDisplayTest::SetUp();
    folder = fs::temp_directory_path() / ("show_preview_" + std::to_string(getpid()) + "_" +
                                          testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    showFile = folder / "show.txt";
    writeWhole(showFile, twoNodeShow());
  }
  void TearDown() override {
    ShowDisplayTest::TearDown();
    fs::remove_all(folder);
  }

  // Starts the preview, paused at beat, and waits until it plays.
  void start(double beat, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--show",        showFile.string(), "--beat", std::to_string(beat),
                                          "--paused",      "--render-size",   "160x90", "--music",
                                          SHOW_MUSIC_FILE, "--default-probe"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    show = startShow({}, {}, "", arguments, SHOW_PREVIEW_PATH);
    ASSERT_TRUE(awaitOutput("show-preview: paused on ", startUpSeconds)) << standardError(show);
    std::vector<Window> windows = windowsOfProcess(display, show.pid);
    ASSERT_EQ(windows.size(), 1u);
    window = windows[0];
  }

  // Waits until standard output holds text after the first `after` bytes; false at the timeout
  // or when the preview has ended.
  bool awaitOutput(const std::string& text, int seconds, size_t after = 0) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline && isRunning(show)) {
      std::string out = standardOutput(show);
      if (out.size() > after && out.find(text, after) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  bool awaitError(const std::string& text, int seconds) {
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < deadline && isRunning(show)) {
      if (standardError(show).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The mean level (0-255) of the window's picture above the on-screen line.
  double pictureLevel() {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return -1;
    int height = attributes.height - 64;  // above the on-screen lines, one or two
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, height, AllPlanes, ZPixmap);
    if (!image) return -1;
    double sum = 0;
    for (int y = 0; y < height; y += 4) {
      for (int x = 0; x < attributes.width; x += 4) {
        unsigned long pixel = XGetPixel(image, x, y);
        sum += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
      }
    }
    XDestroyImage(image);
    return sum / (3.0 * (height / 4) * (attributes.width / 4));
  }

  // The level once two reads a second apart agree: the frame after a change is on screen.
  double settledLevel() {
    double level = pictureLevel();
    for (int i = 0; i < 60; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      double again = pictureLevel();
      if (std::abs(again - level) < 0.5) return again;
      level = again;
    }
    return level;
  }

  void press(KeySym key, bool shift = false) {
    if (shift) sendKey(display, window, XK_Shift_L, true);
    sendKey(display, window, key, true);
    sendKey(display, window, key, false);
    if (shift) sendKey(display, window, XK_Shift_L, false);
  }

  void expectEscapeEndsItWithCodeZero() {
    press(XK_Escape);
    std::optional<int> code = waitForExitOrStop(show, answerSeconds * 1000);
    ASSERT_TRUE(code.has_value()) << "Escape did not end the preview";
    EXPECT_EQ(*code, 0) << standardError(show);
  }

  fs::path folder, showFile;
  Window window = 0;
};

TEST_F(PreviewWindowTest, KeysMoveAlongTheTimelineAndTheMusicLandsWhereTheFrameIs) {
  ASSERT_NO_FATAL_FAILURE(start(4));
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, 1280);
  EXPECT_EQ(attributes.height, 720);
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(display, window, &name));
  EXPECT_EQ(std::string(name), "show-preview \xe2\x80\x94 " + showFile.string());
  XFree(name);

  // The music's position as the frame went on screen: the frame's beat, plus the time the
  // frame took to draw when playing, within one frame at 60 Hz.
  const std::regex seekLine(
      R"(seek to beat ([0-9.]+): frame at beat ([0-9.]+) drawn in ([0-9]+) ms, music at beat ([0-9.]+))");
  auto expectMusicWithTheFrame = [&](const std::smatch& match, bool playing) {
    double frame = std::stod(match[2]), music = std::stod(match[4]);
    double drawn = playing ? std::stod(match[3]) / 1000.0 * 2.3 : 0;
    EXPECT_GE(music, frame - beatsPerFrameAt60) << match[0];
    EXPECT_LE(music, frame + drawn + beatsPerFrameAt60) << match[0];
  };
  struct Step {
    KeySym key;
    bool shift;
    double beat;
  } steps[] = {
      {XK_Right, false, 5}, {XK_Right, true, 13}, {XK_Prior, false, 8},
      {XK_Prior, false, 0}, {XK_Next, false, 8},  {XK_Home, false, 0},
  };
  for (const Step& step : steps) {
    size_t before = standardOutput(show).size();
    press(step.key, step.shift);
    ASSERT_TRUE(awaitOutput("seek to beat", answerSeconds, before)) << "key " << step.key;
    std::string out = standardOutput(show).substr(before);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(out, match, seekLine)) << out;
    EXPECT_NEAR(std::stod(match[1]), step.beat, 1e-3) << out;
    EXPECT_NEAR(std::stod(match[2]), step.beat, 1e-3) << out;
    expectMusicWithTheFrame(match, false);
  }

  // Playing, a seek still lands on its beat with the music there.
  press(XK_space);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  size_t before = standardOutput(show).size();
  press(XK_Next);
  ASSERT_TRUE(awaitOutput("seek to beat", answerSeconds, before));
  std::string out = standardOutput(show).substr(before);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, seekLine)) << out;
  EXPECT_NEAR(std::stod(match[2]), std::stod(match[1]), 1e-3) << out;
  expectMusicWithTheFrame(match, true);
  press(XK_space);

  before = standardOutput(show).size();
  press(XK_Prior);  // back to 8, in the second node
  ASSERT_TRUE(awaitOutput("seek to beat 8.000", answerSeconds, before));
  auto expectLine = [&](KeySym key, const std::string& line) {
    size_t at = standardOutput(show).size();
    press(key);
    EXPECT_TRUE(awaitOutput("show-preview: " + line, answerSeconds, at)) << line;
  };
  expectLine(XK_4, "render size 160x90");
  expectLine(XK_3, "render size 320x180");
  expectLine(XK_l, "loop 8.000-16.000");  // the node on screen
  expectLine(XK_l, "loop off");
  expectLine(XK_Left, "seek to beat 7.000");
  expectLine(XK_bracketleft, "loop off");  // a start alone is no loop yet
  expectLine(XK_Right, "seek to beat 8.000");
  expectLine(XK_Right, "seek to beat 9.000");
  expectLine(XK_bracketright, "loop 7.000-9.000");
  expectEscapeEndsItWithCodeZero();
}

TEST_F(PreviewWindowTest, ASavedShowTextChangesThePictureAndABrokenLineKeepsTheLastGoodShow) {
  ASSERT_NO_FATAL_FAILURE(start(10));
  const std::string good = readWhole(showFile);
  double bright = settledLevel();
  ASSERT_GT(bright, 5) << "the show draws nothing at beat 10";

  size_t before = standardOutput(show).size();
  const std::string dark = replaced(good, "param 53 exposure 1 = 1 ", "param 53 exposure 1 = 0.2 ");
  writeWhole(showFile, dark);
  ASSERT_TRUE(awaitOutput("show-preview: reloaded show.txt in ", answerSeconds, before))
      << standardError(show);
  double darkened = settledLevel();
  EXPECT_LT(darkened, 0.6 * bright) << "the edit did not reach the picture";

  // A line the reader refuses: the window stays, the line is named, the show plays on.
  std::string broken = dark;
  size_t nodes = broken.find("node 0 end");
  int line = 1 + static_cast<int>(std::count(broken.begin(), broken.begin() + nodes, '\n'));
  broken.insert(nodes, "node 7 sideways 1 2 replace linear\n");
  writeWhole(showFile, broken);
  ASSERT_TRUE(awaitError("show.txt:" + std::to_string(line) + ":", answerSeconds)) << standardError(show);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(isRunning(show));
  EXPECT_NEAR(settledLevel(), darkened, 0.15 * darkened + 1) << "the last good show is no longer on screen";

  before = standardOutput(show).size();
  writeWhole(showFile, good);
  ASSERT_TRUE(awaitOutput("show-preview: reloaded show.txt in ", answerSeconds, before));
  EXPECT_NEAR(settledLevel(), bright, 0.15 * bright + 1);
  expectEscapeEndsItWithCodeZero();
}

TEST_F(PreviewWindowTest, ASavedShaderRebuildsItsProgramFromDiskAndABrokenOneKeepsTheLastProgram) {
  fs::path shaders = folder / "shaders";
  fs::copy(SHOW_SOURCE_DIR "/shaders", shaders, fs::copy_options::recursive);
  ASSERT_NO_FATAL_FAILURE(start(10, {"--shaders", shaders.string()}));
  fs::path surface = shaders / "mesh/mesh_surface.frag.glsl";
  const std::string good = readWhole(surface);
  double bright = settledLevel();
  ASSERT_GT(bright, 5);

  writeWhole(surface, good + "\nthis is not a statement\n");
  ASSERT_TRUE(awaitError("program 10: the fragment stage does not compile: ", answerSeconds))
      << standardError(show);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_TRUE(isRunning(show));
  EXPECT_NEAR(settledLevel(), bright, 0.15 * bright + 1) << "the last program is no longer drawing";

  // The surface drawn dark: only program 10 is rebuilt, from the file on disk.
  size_t before = standardOutput(show).size();
  writeWhole(surface, replaced(good, "colour = vec4(3.0 * c * c, 1.0);", "colour = vec4(0.02 * c, 1.0);"));
  ASSERT_TRUE(awaitOutput("show-preview: reloaded mesh/mesh_surface.frag.glsl (program 10) in ",
                          answerSeconds, before))
      << standardError(show);
  EXPECT_LT(settledLevel(), 0.8 * bright) << "the rebuilt program is not the one drawing";
  expectEscapeEndsItWithCodeZero();
}

}  // namespace
