// wine_player_test.cpp — the 32-bit Windows player under Wine: what it is, its window, its
// loading screen beside the Linux player's, its silent clock and its exit on Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "tests/player/show_display.h"
#include "tools/soundtrack/ogg_writer.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/keysym.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

using Clock = std::chrono::steady_clock;

const std::string windowsDist = SHOW_WINDOWS_DIST;
const std::string winePrefix = SHOW_WINE_PREFIX;
constexpr int screenWidth = 1280, screenHeight = 720;
constexpr int loadingTimeoutMs = 300000;  // 40 programs and every load step on llvmpipe, under Wine

// The loading bar spans x 244-1056 and y 349-362; a lit segment is at least 191 bright, the
// text over it 3 and an unlit one 0. The text covers much of the bar, so the lit part ends at
// the rightmost bright pixel of the band: -1 when none is lit.
int litEnd(const ScreenGrab& screen) {
  for (int x = 1056; x >= 244; --x) {
    for (int y = 349; y <= 362; ++y) {
      if ((screen.at(x, y) >> 16 & 0xff) > 150) return x;
    }
  }
  return -1;
}

// The lit segments, counted from the left (each adds 7 pixels): to a letter's width, as a
// letter may hide the last ones.
int litSegments(const ScreenGrab& screen) {
  int end = litEnd(screen);
  return end < 0 ? 0 : (end - 244) / 7 + 1;
}

bool allBlack(const ScreenGrab& screen) {
  return std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint32_t p) { return p == 0; });
}

// The mean of the red, green and blue levels over the picture.
double meanLevel(const ScreenGrab& screen) {
  double sum = 0;
  for (uint32_t p : screen.pixels) sum += (p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff);
  return screen.pixels.empty() ? 0 : sum / (3.0 * static_cast<double>(screen.pixels.size()));
}

// The largest difference of one channel between two pixels.
int channelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff)));
  return most;
}

void writePng(const std::string& path, const ScreenGrab& screen) {
  std::vector<unsigned char> rgb;
  rgb.reserve(screen.pixels.size() * 3);
  for (uint32_t p : screen.pixels) {
    rgb.push_back(static_cast<unsigned char>(p >> 16));
    rgb.push_back(static_cast<unsigned char>(p >> 8));
    rgb.push_back(static_cast<unsigned char>(p));
  }
  stbi_write_png(path.c_str(), screen.width, screen.height, 3, rgb.data(), screen.width * 3);
}

// The environment of a Windows player: a private 32-bit prefix, Mesa's software renderer, and
// no sound driver, so that wave-out has no device.
std::vector<std::pair<std::string, std::string>> wineEnvironment() {
  return {{"SHOW_PLAYER", windowsDist + "/show.exe"},
          {"WINEPREFIX", winePrefix},
          {"WINEARCH", "win32"},
          {"WINEDEBUG", "-all"},
          {"WINEDLLOVERRIDES", "winealsa.drv,winepulse.drv,wineoss.drv,mscoree,mshtml=d"},
          {"LIBGL_ALWAYS_SOFTWARE", "1"}};
}

// What the output of a shell command printed; empty when it could not run.
std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

class WinePlayerTest : public ShowDisplayTest {
 protected:
  // Wine makes its prefix on first use; made once here, so that no test waits for it while
  // it watches the player.
  static void SetUpTestSuite() {
    std::string command = "WINEPREFIX='" + winePrefix +
                          "' WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=d' "
                          "sh -c 'wineboot -i && wineserver -w' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "wineboot could not make the prefix " << winePrefix;
  }

  ScreenGrab grab() { return grabScreen(display, screenWidth, screenHeight); }

  // The window of the player, once it shows; 0 when it did not within the timeout.
  Window waitForWindow(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline && isRunning(show)) {
      if (Window window = windowTitled(display, showWindowTitle)) return window;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  // The first grab on which at least `segments` segments of the bar are lit; empty when the
  // player ended or the loading screen never got that far.
  ScreenGrab waitForBar(int segments, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline && isRunning(show)) {
      ScreenGrab screen = grab();
      if (!screen.pixels.empty() && litSegments(screen) >= segments) return screen;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }

  // The first show frame past the loading screen that shows the scene: the bar gets past the
  // programs, the screen goes dark (the black frames after loading, then the first show frame,
  // at show time 0, which is black), and the next frame is lit. Empty when it never came, with
  // the stage it stopped at and the last picture seen (in `name`_last.png).
  ScreenGrab waitForTheFirstLitShowFrame(const std::string& name) {
    if (waitForBar(115 * 41 / 68 + 1, loadingTimeoutMs).pixels.empty()) {
      ADD_FAILURE() << name << ": the loading bar never got past the programs";
      return {};
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(loadingTimeoutMs);
    bool dark = false;
    ScreenGrab screen;
    while (Clock::now() < deadline && isRunning(show)) {
      screen = grab();
      if (!screen.pixels.empty()) {
        double level = meanLevel(screen);
        if (dark && level > 8.0) return screen;
        dark = dark || level < 0.5;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!screen.pixels.empty()) writePng(name + "_last.png", screen);
    ADD_FAILURE() << name
                  << (dark ? ": no lit show frame followed the dark screen after loading"
                           : ": the screen never went dark after loading")
                  << "; the last picture, of mean level " << meanLevel(screen) << ", is " << name
                  << "_last.png";
    return {};
  }

  void pressEscape(Window window) {
    sendKey(display, window, XK_Escape, true);
    sendKey(display, window, XK_Escape, false);
  }
};

TEST(WindowsExecutable, IsPe32ForI386AndImportsOnlySystemDlls) {
  std::string headers = commandOutput("i686-w64-mingw32-objdump -p '" + windowsDist + "/show.exe'");
  ASSERT_NE(headers.find("file format pei-i386"), std::string::npos) << headers.substr(0, 400);
  EXPECT_NE(headers.find("Subsystem\t\t00000002"), std::string::npos) << "a GUI program, no console window";
  const char* const systemDlls[] = {"KERNEL32.dll", "USER32.dll", "GDI32.dll", "OPENGL32.dll",
                                    "GLU32.dll",    "WINMM.dll",  "msvcrt.dll"};
  size_t imports = 0;
  for (size_t at = headers.find("DLL Name: "); at != std::string::npos;
       at = headers.find("DLL Name: ", at + 1)) {
    std::string name = headers.substr(at + 10, headers.find('\n', at) - at - 10);
    bool known = std::any_of(std::begin(systemDlls), std::end(systemDlls),
                             [&](const char* dll) { return strcasecmp(dll, name.c_str()) == 0; });
    EXPECT_TRUE(known) << "show.exe imports " << name << ", which Windows does not have";
    ++imports;
  }
  EXPECT_GE(imports, 5u) << "the window, GL, fonts, audio and kernel calls are imports";
}

TEST_F(WinePlayerTest, OpensItsWindowLoadsPlaysSilentlyAndEndsWithCodeZeroOnEscape) {
  show = startShow(wineEnvironment(), {}, windowsDist);
  Window window = waitForWindow(60000);
  ASSERT_NE(window, 0u) << "no window titled \"" << showWindowTitle << "\"; standard error:\n"
                        << standardError(show);
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
  EXPECT_EQ(attributes.width, screenWidth);
  EXPECT_EQ(attributes.height, screenHeight);

  // Of the 68 loading frames the first shows step 0 and the programs' own steps 1-40; segment
  // k is lit from step 68k/115 on, so 70 lit segments mean step 41, after every program was
  // built (a failed one ends the player).
  ScreenGrab started = waitForBar(1, loadingTimeoutMs);
  ASSERT_FALSE(started.pixels.empty()) << "the loading bar never showed; standard error:\n"
                                       << standardError(show);
  ScreenGrab programsBuilt = waitForBar(115 * 41 / 68 + 1, loadingTimeoutMs);
  ASSERT_FALSE(programsBuilt.pixels.empty())
      << "the loading bar stopped before the programs were all built; standard error:\n"
      << standardError(show);
  writePng("windows_loading.png", programsBuilt);

  // The loading screen gives way to the show, which plays on the silent clock.
  auto deadline = Clock::now() + std::chrono::milliseconds(loadingTimeoutMs);
  bool showing = false;
  while (!showing && Clock::now() < deadline && isRunning(show)) {
    ScreenGrab screen = grab();
    showing = !screen.pixels.empty() && allBlack(screen);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(showing) << "the loading screen never ended; standard error:\n" << standardError(show);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_TRUE(isRunning(show)) << "the player ended while playing; standard error:\n" << standardError(show);

  pressEscape(window);
  std::optional<int> code = waitForExitOrStop(show, 20000);
  ASSERT_TRUE(code.has_value()) << "the player still ran 20 s after Escape";
  EXPECT_EQ(*code, 0) << "standard error:\n" << standardError(show);
  EXPECT_EQ(errorsBesidesRenderSize(show),
            "show: no audio device (There is no driver installed on your system!); playing silently, timed "
            "by the clock\n");
  // Through WGL the player still knows Mesa's software renderer by its name.
  EXPECT_TRUE(std::regex_search(standardError(show),
                                std::regex("(^|\n)show: llvmpipe [^\n]* is a software renderer: ")))
      << standardError(show);
}

// The command line of the Windows player, as a console or a pipe sees it: --help and --version
// on standard output with exit code 0 (the process ends through ExitProcess, which must not lose
// what the C library still buffers), a bad option refused with code 2 and the usage on standard
// error. None of them opens a window.
TEST_F(WinePlayerTest, AnswersHelpAndVersionOnStandardOutputAndRefusesABadOption) {
  show = startShow(wineEnvironment(), {}, windowsDist, {"--help"});
  std::optional<int> code = waitForExitOrStop(show, 60000);
  ASSERT_TRUE(code.has_value()) << "show.exe --help still ran after 60 s";
  EXPECT_EQ(*code, 0) << standardError(show);
  // The C library's standard output is in text mode on Windows: each line ends in "\r\n".
  std::string help = standardOutput(show);
  help.erase(std::remove(help.begin(), help.end(), '\r'), help.end());
  EXPECT_EQ(help.rfind("usage: show [options]\n", 0), 0u) << help;
  for (const char* option : {"--help", "--version", "--render-size WxH", "--stats"})
    EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option << " in\n" << help;
  EXPECT_EQ(standardError(show), "");

  show = startShow(wineEnvironment(), {}, windowsDist, {"--version"});
  code = waitForExitOrStop(show, 60000);
  ASSERT_TRUE(code.has_value()) << "show.exe --version still ran after 60 s";
  EXPECT_EQ(*code, 0) << standardError(show);
  EXPECT_TRUE(std::regex_match(standardOutput(show), std::regex("show [0-9]+\\.[0-9]+\\.[0-9]+\r?\n")))
      << standardOutput(show);

  show = startShow(wineEnvironment(), {}, windowsDist, {"--render-size", "1280by720"});
  code = waitForExitOrStop(show, 60000);
  ASSERT_TRUE(code.has_value()) << "show.exe with a bad render size still ran after 60 s";
  EXPECT_EQ(*code, 2);
  const std::string refusal = standardError(show);
  EXPECT_NE(refusal.find("show: --render-size takes WIDTHxHEIGHT"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("usage: show [options]"), std::string::npos) << refusal;
  EXPECT_EQ(standardOutput(show), "");
}

TEST_F(WinePlayerTest, LoadingScreenMatchesTheLinuxPlayers) {
  // Both players' loading screens once the bar is halfway: the bar and the line of outline text
  // over it, letter by letter.
  const int segments = 60;
  show = startShow(wineEnvironment(), {}, windowsDist);
  ScreenGrab windows = waitForBar(segments, loadingTimeoutMs);
  ASSERT_FALSE(windows.pixels.empty()) << "standard error:\n" << standardError(show);
  stopShow(show);
  show =
      startShow({{"SHOW_PLAYER", LINUX_SHOW_EXECUTABLE}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, {}, SHOW_MUSIC_DIR);
  ScreenGrab linux = waitForBar(segments, loadingTimeoutMs);
  ASSERT_FALSE(linux.pixels.empty()) << "standard error:\n" << standardError(show);
  stopShow(show);
  writePng("windows_loading_half.png", windows);
  writePng("linux_loading_half.png", linux);

  // Where one bar is further on than the other the pictures differ by design; everything
  // else (the bar up to the shorter one's end, the text, the black around them) is compared.
  int skipFrom = std::min(litEnd(windows), litEnd(linux)) - 21;
  int skipTo = std::max(litEnd(windows), litEnd(linux)) + 21;
  long compared = 0, differing = 0;
  for (int y = 0; y < screenHeight; ++y) {
    for (int x = 0; x < screenWidth; ++x) {
      if (x >= skipFrom && x <= skipTo && y >= 340 && y <= 370) continue;
      ++compared;
      if (channelDifference(windows.at(x, y), linux.at(x, y)) > 64) ++differing;
    }
  }
  // The glyphs come from GDI's outlines of the font on one side and FreeType's on the other:
  // their edges may fall a pixel apart (60 pixels do, seen here), nothing more. A line of text
  // missing over the lit bar would differ in thousands.
  EXPECT_LT(differing, 300) << "of " << compared
                            << " pixels; windows_loading_half.png and linux_loading_half.png";
}

// One show frame of each player at the same show time, through the whole pipeline and post
// chain: the music is one beat of silence, so the clock runs to beat 1 and stays there. The
// first show frame is drawn at show time 0 (black), and it takes far longer than the beat's
// 0.43 s on a software renderer, so the next frame is drawn at beat 1 exactly, with the same
// history behind it in both players (the passes that keep history, eye adaptation above all,
// would make a later frame depend on how many had gone before).
TEST_F(WinePlayerTest, AShowFrameHeldAtBeatOneMatchesTheLinuxPlayers) {
  const std::string folder = std::filesystem::absolute("held_at_beat_one").string();
  std::filesystem::create_directories(folder);
  const int oneBeat = 19174;  // 44100 × 60 / 138 frames, rounded up
  std::vector<uint8_t> music = encodeVorbis(std::vector<float>(2 * oneBeat, 0.0f), VorbisFormat{});
  ASSERT_FALSE(music.empty());
  std::ofstream(folder + "/music.ogg", std::ios::binary)
      .write(reinterpret_cast<const char*>(music.data()), static_cast<std::streamsize>(music.size()));

  show = startShow(wineEnvironment(), {}, folder);
  ScreenGrab windows = waitForTheFirstLitShowFrame("windows_show_frame");
  ASSERT_FALSE(windows.pixels.empty()) << "standard error:\n" << standardError(show);
  stopShow(show);
  show = startShow({{"SHOW_PLAYER", LINUX_SHOW_EXECUTABLE}, {"LIBGL_ALWAYS_SOFTWARE", "1"}}, {}, folder);
  ScreenGrab linux = waitForTheFirstLitShowFrame("linux_show_frame");
  ASSERT_FALSE(linux.pixels.empty()) << "standard error:\n" << standardError(show);
  stopShow(show);
  writePng("windows_show_frame.png", windows);
  writePng("linux_show_frame.png", linux);

  // The two matched to the golden frames' tolerance (at most 2 levels per channel on all but
  // 0.1 % of the pixels) in one of three runs: 0.027 % beyond 2 levels (up to 8), against
  // 0.59 % and 0.13 % in the others. Either player varies from run to run by as much: one run
  // of show.exe differed from another on 0.57 % (up to 25, in the ray-marched detail of the
  // grid), one of the Linux player from another on 0.19 % (a highlight on the sphere), most
  // likely by the first frame's show time, a few milliseconds past 0 that are never the same,
  // in the history the passes keep. So up to 2 % may differ by more than 2 levels and none by
  // more than 64: a frame at another show time, a pass missing or a different transfer curve
  // differ by far more, and on most of the picture.
  long beyond = 0;
  int largest = 0;
  for (size_t i = 0; i < windows.pixels.size(); ++i) {
    int most = channelDifference(windows.pixels[i], linux.pixels[i]);
    largest = std::max(largest, most);
    beyond += most > 2;
  }
  std::printf(
      "show frames at beat 1: %ld of %d pixels more than 2 levels apart, largest difference %d; "
      "mean levels %.2f and %.2f\n",
      beyond, screenWidth * screenHeight, largest, meanLevel(windows), meanLevel(linux));
  EXPECT_LE(beyond, screenWidth * screenHeight / 50)
      << "largest difference " << largest << "; windows_show_frame.png and linux_show_frame.png";
  EXPECT_LE(largest, 64) << "windows_show_frame.png and linux_show_frame.png";
  EXPECT_NEAR(meanLevel(windows), meanLevel(linux), 0.5) << "the whole picture lighter or darker";
}

}  // namespace
