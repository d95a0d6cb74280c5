// show_faults_test.cpp — the rows of the README's fault table that no other test holds, each
// against the real player: what it writes, how it ends and what it keeps doing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gpu/program_table.h"
#include "tests/player/show_display.h"

// After the display helper, which brings Xlib in after gtest.
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int quitMs = 10000;  // Escape is answered by the next message pump

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class ShowFaultTest : public ShowDisplayTest {
 protected:
  void SetUp() override {
    ShowDisplayTest::SetUp();
    // One directory per test process: the normal and the sanitizer build may run at once.
    directory = fs::temp_directory_path() / ("show_faults_" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
  }
  void TearDown() override {
    ShowDisplayTest::TearDown();
    fs::remove_all(directory);
  }

  void start(const std::vector<std::pair<std::string, std::string>>& set = {},
             const std::string& executable = "") {
    show = startShow(set, {}, directory.string(), {}, executable);
  }

  // Waits until the player's window is on the screen; 0 when it ended or never showed one.
  Window waitForWindow() {
    auto deadline = Clock::now() + std::chrono::milliseconds(showStartTimeoutMs);
    while (Clock::now() < deadline && isRunning(show)) {
      std::vector<Window> windows = windowsOfProcess(display, show.pid);
      if (!windows.empty()) return windows[0];
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "no window of the player appeared; its standard error:\n" << standardError(show);
    return 0;
  }

  // Waits until standard error holds `lineCount` lines, while the player keeps running.
  void waitForErrorLines(size_t lineCount) {
    auto deadline = Clock::now() + std::chrono::milliseconds(showStartTimeoutMs);
    while (Clock::now() < deadline && isRunning(show) && linesOf(standardError(show)).size() < lineCount)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The player runs on for a while, then Escape ends it with code 0.
  void expectRunningUntilEscape(Window window) {
    ASSERT_EQ(waitForExit(show, 2000), std::nullopt) << "the player ended; its standard error:\n"
                                                     << standardError(show);
    sendKey(display, window, XK_Escape, true);
    std::optional<int> code = waitForExit(show, quitMs);
    ASSERT_TRUE(code.has_value()) << "the player still runs after Escape";
    EXPECT_EQ(*code, 0) << standardError(show);
  }

  // Starts the player, which writes one line, runs on and ends on Escape with code 0; the
  // line, or nothing after a failure.
  std::string oneLineUntilEscape(const std::vector<std::pair<std::string, std::string>>& set = {},
                                 const std::string& executable = "") {
    start(set, executable);
    Window window = waitForWindow();
    if (!window) return "";
    waitForErrorLines(1);
    expectRunningUntilEscape(window);
    std::vector<std::string> lines = linesOf(errorsBesidesRenderSize(show));
    EXPECT_EQ(lines.size(), 1u) << standardError(show);
    return lines.empty() ? "" : lines[0];
  }

  // The player ends by itself with code 1 and its standard error is the one line `line`, or
  // starts with it when `more` says a log follows. The tests run where there is no music.ogg,
  // so the line that says so is left out, and Mesa's own warnings with it.
  void expectStop(const std::string& line, bool more = false) {
    std::optional<int> code = waitForExitOrStop(show, 120000);
    ASSERT_TRUE(code.has_value()) << "the player kept running; its standard error:\n" << standardError(show);
    EXPECT_EQ(*code, 1) << standardError(show);
    std::vector<std::string> lines = linesOf(errorsBesidesMissingMusic(show));
    std::erase_if(lines, [](const std::string& l) { return !startsWith(l, "show: "); });
    ASSERT_FALSE(lines.empty()) << standardError(show);
    EXPECT_TRUE(startsWith(lines[0], line)) << standardError(show);
    if (!more) {
      EXPECT_EQ(lines.size(), 1u) << standardError(show);
    }
  }

  fs::path directory;
};

// The only line is the one that names the path it looked for; the show stays at its first
// moment but runs, and quits as ever.
TEST_F(ShowFaultTest, WithoutMusicOneLineNamesThePathAndThePlayerRunsUntilEscape) {
  start();
  Window window = waitForWindow();
  ASSERT_NE(window, 0u);
  waitForErrorLines(1);
  expectRunningUntilEscape(window);
  // The build's player has no installed copy beside it either, and the line says so too.
  const std::string error = errorsBesidesRenderSize(show);
  EXPECT_TRUE(startsWith(error, "show: no music: " + (directory / "music.ogg").string() +
                                    " cannot be read (No such file or directory), nor the installed /"))
      << error;
  EXPECT_TRUE(
      error.ends_with("/share/fullqz-show/music.ogg (No such file or directory); the music is the "
                      "show's clock, so the show stays at its first moment\n"))
      << error;
  EXPECT_EQ(linesOf(error).size(), 1u) << error;
}

// `cmake --install` lays out bin/ and share/, and an installed player run where the working
// directory has no music.ogg reads the installed copy: damaged there, it is refused in the one
// line, naming the installed path.
TEST_F(ShowFaultTest, AnInstalledPlayerReadsTheInstalledMusicWhereTheWorkingDirectoryHasNone) {
  const fs::path prefix = directory / "prefix";
  const std::string install = "'" CMAKE_COMMAND "' --install '" SHOW_BUILD_DIR "' --prefix '" +
                              prefix.string() + "' > '" + (directory / "install.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << "cmake --install failed";
  for (const char* program : {"show", "show-render", "show-preview", "showc", "showdump"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / program)) << program;
  const fs::path music = prefix / "share/fullqz-show/music.ogg";
  ASSERT_EQ(fs::file_size(music), fs::file_size(SHOW_MUSIC_FILE));
  std::string bytes(static_cast<size_t>(fs::file_size(music)), '\0');
  std::ifstream(music, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes[bytes.size() / 2] ^= 0x5A;
  std::ofstream(music, std::ios::binary | std::ios::trunc) << bytes;
  const std::string line = oneLineUntilEscape({}, (prefix / "bin/show").string());
  EXPECT_TRUE(startsWith(line, "show: " + music.string() + ": ")) << line;
  EXPECT_TRUE(line.ends_with("; the show goes on without music")) << line;
}

// Each refusal is one line naming the file and the reason; the show then runs as without
// music. How each reason is found is held by the decoder's own tests.
TEST_F(ShowFaultTest, RefusedMusicIsOneLineAndThePlayerRunsUntilEscape) {
  const auto size = static_cast<std::streamsize>(fs::file_size(SHOW_MUSIC_FILE));
  std::string whole(static_cast<size_t>(size), '\0');
  std::ifstream(SHOW_MUSIC_FILE, std::ios::binary).read(whole.data(), size);
  struct Case {
    const char* name;
    std::string bytes;          // the file's content, unless
    uintmax_t sparseBytes = 0;  // it is this many zero bytes
    const char* reason;
  };
  std::string damaged = whole;
  damaged[damaged.size() / 2] ^= 0x5A;
  const Case cases[] = {
      {"truncated", whole.substr(0, whole.size() / 2), 0, ""},
      {"damaged", damaged, 0, ""},
      {"oversized", "", uintmax_t(257) << 20, "bytes is larger than the 256 MiB the player reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path music = directory / "music.ogg";
    std::ofstream(music, std::ios::binary | std::ios::trunc) << c.bytes;
    if (c.sparseBytes) fs::resize_file(music, c.sparseBytes);
    const std::string line = oneLineUntilEscape();
    EXPECT_TRUE(startsWith(line, "show: music.ogg: ")) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with("; the show goes on without music")) << line;
  }
}

// How the stand-in device keeps time is held by the audio device tests and by the whole show
// played without a device (show_plays_to_the_end_without_an_audio_device).
TEST_F(ShowFaultTest, WithoutAnAudioDeviceOneLineSaysSoAndThePlayerRunsUntilEscape) {
  fs::copy_file(SHOW_MUSIC_FILE, directory / "music.ogg");
  const std::string line = oneLineUntilEscape({{"SDL_AUDIODRIVER", "no-such-driver"}});
  EXPECT_TRUE(startsWith(line, "show: no audio device (")) << line;
  EXPECT_NE(line.find("); playing silently, timed by the clock"), std::string::npos) << line;
}

// ALSA's own lines about the card it looked for would come first; only the player's line stays.
TEST_F(ShowFaultTest, WithoutASoundCardAlsaAddsNothingToTheOneLine) {
  if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has sound devices (/dev/snd)";
  fs::copy_file(SHOW_MUSIC_FILE, directory / "music.ogg");
  const std::string line = oneLineUntilEscape({{"SDL_AUDIODRIVER", "alsa"}});
  EXPECT_TRUE(startsWith(line, "show: no audio device (")) << line;
}

// A font configuration that lists no font directory leaves the loading screen nothing to
// write with.
TEST_F(ShowFaultTest, WithoutAnyOutlineFontThePlayerStopsWithTheReason) {
  const fs::path config = directory / "no_fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  start({{"FONTCONFIG_FILE", config.string()}});
  expectStop("show: outline font \"Arial\": no outline font is installed");
}

// Mesa's shader replacement (MESA_SHADER_READ_PATH) hands the driver a broken text in place
// of the first stage the player compiles; the file is named by the stage and the SHA-1 of the
// text it replaces.
TEST_F(ShowFaultTest, AShaderThatDoesNotCompileStopsThePlayerWithTheDriversLog) {
  const ShaderStage& first = builtInStageTable[0];
  const char* mesaStage = first.type == GL_VERTEX_SHADER     ? "VS"
                          : first.type == GL_FRAGMENT_SHADER ? "FS"
                          : first.type == GL_GEOMETRY_SHADER ? "GS"
                                                             : "CS";
  const char* ourStage = first.type == GL_VERTEX_SHADER     ? "vertex"
                         : first.type == GL_FRAGMENT_SHADER ? "fragment"
                         : first.type == GL_GEOMETRY_SHADER ? "geometry"
                                                            : "compute";
  const fs::path text = directory / "first_stage.glsl";
  std::ofstream(text, std::ios::binary) << *first.source;
  const std::string command = "sha1sum " + text.string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char digest[41] = {};
  ASSERT_EQ(std::fread(digest, 1, 40, pipe), 40u);
  pclose(pipe);
  const fs::path replacements = directory / "replacements";
  fs::create_directories(replacements);
  std::ofstream(replacements / (std::string(mesaStage) + "_" + digest + ".glsl"))
      << "#version 430\nvoid main() { this is not GLSL; }\n";

  start({{"MESA_SHADER_READ_PATH", replacements.string()}});
  expectStop("show: program 0: the " + std::string(ourStage) + " stage (table entry 0) does not compile:",
             true);
  EXPECT_NE(standardError(show).find("error"), std::string::npos) << "the driver's log follows the line";
}

// The preloaded shim refuses the first block of at least the given size that the player's
// own code asks the heap for; memory the libraries take is left alone.
TEST_F(ShowFaultTest, ARefusedAllocationStopsThePlayerNamingTheRequest) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator cannot have the shim in front of it (the player ends on "
                  "SIGSEGV before its first line); the normal build holds this row";
#endif
  std::string sanitizerOptions = "verify_asan_link_order=0";
  if (const char* options = std::getenv("ASAN_OPTIONS"))
    sanitizerOptions = std::string(options) + ":" + sanitizerOptions;
  start({{"LD_PRELOAD", REFUSED_ALLOCATION_SHIM}, {"SHOW_TEST_REFUSE_BYTES", std::to_string(1 << 20)}});
  expectStop("show: out of memory: the heap refused a block of ");
  const std::string error = standardError(show);
  size_t at = error.find("a block of ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GE(std::stoll(error.substr(at + 11)), 1 << 20) << error;
}

}  // namespace
