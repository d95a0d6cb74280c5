// show_render_test.cpp — show-render as a user runs it, always without an X display: the test
// pattern read back from its pictures tells each frame's show time, delta time, node and frame
// counter exactly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/test_pictures.h"
#include "tools/show_render/frame_plan.h"
#include "tools/show_render/picture_stats.h"
#include "tools/show_render/render_options.h"
#include "tools/show_render/test_pattern_node.h"

namespace {

namespace fs = std::filesystem;

struct RenderRun {
  int exitCode = -1;
  std::string out, error;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A fresh scratch directory per test.
struct Scratch {
  fs::path path;
  Scratch() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() / ("show_render_" + std::string(info->test_suite_name()) + "_" +
                                        info->name() + "_" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// show-render with the arguments, DISPLAY and WAYLAND_DISPLAY unset, from the scratch directory.
RenderRun render(const Scratch& scratch, const std::string& arguments, const std::string& environment = "") {
  std::string outFile = scratch.file("stdout.txt"), errorFile = scratch.file("stderr.txt");
  std::string command = "cd '" + scratch.path.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                        environment + " '" SHOW_RENDER_PATH "' " + arguments + " >'" + outFile + "' 2>'" +
                        errorFile + "'";
  int status = std::system(command.c_str());
  RenderRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outFile);
  run.error = readFile(errorFile);
  return run;
}

const std::string small = "--size 320x180 --test-pattern --quiet";

struct Pattern {
  float showTime = 0, deltaTime = 0;
  uint32_t node = 0, frameCounter = 0;
};

uint32_t readBand(const Picture& picture, int band) {
  int bandHeight = picture.height / patternBands;
  int y = band * bandHeight + bandHeight / 2;
  uint32_t bits = 0;
  for (int cell = 0; cell < patternBitCells; ++cell) {
    int x = (cell * picture.width / patternBitCells + (cell + 1) * picture.width / patternBitCells) / 2;
    bits = bits << 1 | (picture.at(x, y)[0] > 127 ? 1u : 0u);
  }
  return bits;
}

Pattern readPattern(const Picture& picture) {
  Pattern pattern;
  uint32_t time = readBand(picture, 0), delta = readBand(picture, 1), ids = readBand(picture, 2);
  std::memcpy(&pattern.showTime, &time, 4);
  std::memcpy(&pattern.deltaTime, &delta, 4);
  pattern.node = ids >> 16;
  pattern.frameCounter = ids & 0xFFFF;
  return pattern;
}

// A show of two scene nodes, beats 0-4 and 4-8, and its end at beat 8.
const char* const smallShow =
    "param 0 1 = 0\n"
    "node 0 end 8 9 replace linear\n"
    "node 1 raymarch 0 4 replace linear\n"
    "node 2 raymarch 4 8 replace linear\n";

std::string writeSmallShow(const Scratch& scratch) {
  std::string path = scratch.file("small.txt");
  std::ofstream(path) << smallShow;
  return path;
}

std::map<std::string, std::string> probe(const std::string& file, const std::string& stream) {
  std::string command = std::string("'" FFPROBE_PATH "' -v error -select_streams ") + stream +
                        " -show_entries stream=codec_name,pix_fmt,duration,sample_rate,nb_frames -of "
                        "default=noprint_wrappers=1 '" +
                        file + "'";
  std::map<std::string, std::string> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text = line;
    size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  pclose(pipe);
  return values;
}

// ---- Frames and beats -----------------------------------------------------------------

TEST(FramePlan, FrameKOfA30FpsRangeIsAtBeatKTimes2Point3Over30) {
  for (int64_t k : {0, 1, 29, 30, 104, 7000}) {
    EXPECT_EQ(static_cast<float>(rangeFrameBeat(0, 30, k)), static_cast<float>(k * 2.3 / 30)) << k;
  }
  EXPECT_EQ(rangeFrameCount(0, 8, 30), 104);  // 8 beats are 3.478 s: 104.3 frames
  EXPECT_EQ(rangeFrameCount(0, 251, 30), 3274);
}

TEST(FramePlan, ASliceDispatchesItsFramesAsTheWholeRangeDoes) {
  std::vector<PlannedFrame> whole = planRange(10, 30, 0, 60, 5);
  std::vector<PlannedFrame> slice = planRange(10, 30, 20, 40, 5);
  ASSERT_EQ(slice.size(), 25u);
  for (const PlannedFrame& f : slice) {
    const PlannedFrame& same = whole[static_cast<size_t>(f.number + 5)];
    EXPECT_EQ(f.beat, same.beat);
    EXPECT_EQ(f.frameIndex, same.frameIndex);
    EXPECT_EQ(f.kept, f.number >= 20);
  }
}

TEST(FramePlan, AStillIsPrecededBySettleFramesAtTheFrameStepHeldAtTheShowStart) {
  std::vector<PlannedFrame> still = planStill(82, 30, 3, 7);
  ASSERT_EQ(still.size(), 4u);
  EXPECT_DOUBLE_EQ(still[0].beat, 82 - 3 * 2.3 / 30);
  EXPECT_DOUBLE_EQ(still[2].beat, 82 - 2.3 / 30);
  EXPECT_EQ(still[3].beat, 82);
  EXPECT_TRUE(still[3].kept && !still[2].kept);
  EXPECT_EQ(still[3].frameIndex, 3);
  std::vector<PlannedFrame> atStart = planStill(0.1, 30, 3, 0);
  EXPECT_EQ(atStart[0].beat, 0);  // before the show's start it holds at 0, as the player's clock does
  EXPECT_EQ(atStart[1].beat, 0);
}

TEST(ShowRender, ListPrintsEveryFrameWithItsBeat) {
  Scratch scratch;
  RenderRun run = render(scratch, "--fps 30 --from 0 --to 8 --list");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "frame,beat,frame_index");
  int64_t k = 0;
  while (std::getline(lines, line)) {
    long long frame = 0;
    float beat = 0;
    int counter = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%f,%d", &frame, &beat, &counter), 3) << line;
    EXPECT_EQ(frame, k);
    EXPECT_EQ(beat, static_cast<float>(k * 2.3 / 30)) << line;
    EXPECT_EQ(counter, 30 + k);
    ++k;
  }
  EXPECT_EQ(k, 104);
  EXPECT_EQ(run.error, "show-render: a range of 104 frames from beat 0 to beat 8 at 30 fps\n");
  // A slice's list is its own frames, and the range's line still names the whole.
  RenderRun slice = render(scratch, "--fps 30 --to 8 --frames 10:12 --list");
  ASSERT_EQ(slice.exitCode, 0) << slice.error;
  EXPECT_EQ(std::count(slice.out.begin(), slice.out.end(), '\n'), 3) << slice.out;
  EXPECT_NE(slice.out.find("\n10,"), std::string::npos) << slice.out;
  EXPECT_NE(slice.out.find("\n11,"), std::string::npos) << slice.out;
  EXPECT_EQ(slice.error, run.error);
}

// ---- Stills ------------------------------------------------------------------------------

TEST(ShowRender, TheSameBeatRenderedTwiceGivesByteIdenticalPictures) {
  Scratch scratch;
  RenderRun first = render(scratch, "--beat 82 --out a.png --settle 4 " + small);
  ASSERT_EQ(first.exitCode, 0) << first.error;
  RenderRun second = render(scratch, "--beat 82 --out b.png --settle 4 " + small);
  ASSERT_EQ(second.exitCode, 0) << second.error;
  std::string a = readFile(scratch.file("a.png")), b = readFile(scratch.file("b.png"));
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  Picture picture = loadPicture(scratch.file("a.png"));
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 180);
  Pattern pattern = readPattern(picture);
  EXPECT_EQ(pattern.showTime, 82.0f);
  EXPECT_EQ(pattern.deltaTime, static_cast<float>(82.0) - static_cast<float>(82 - 2.3 / 30));
  EXPECT_EQ(pattern.node, 11u);  // the built-in show's node 11 holds beats 74 to 99
  EXPECT_EQ(pattern.frameCounter, 4u);
  EXPECT_EQ(fs::exists(scratch.file("a.png.tmp")), false);
}

TEST(ShowRender, RendersWithoutAnyDisplayThroughEgl) {
  Scratch scratch;
  RenderRun run = render(scratch, "--beat 3 --out shot.png --settle 0 --size 320x180 --test-pattern");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.error.find("EGL off-screen"), std::string::npos) << run.error;
  Picture picture = loadPicture(scratch.file("shot.png"));
  ASSERT_EQ(picture.width, 320);
  // The pictures are opaque, as the window is.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) ASSERT_EQ(picture.rgba[i], 255);
  uint8_t colour[3];
  testPatternColour(1, colour);  // node 1 holds beats 0 to 35
  const uint8_t* background = picture.at(300, 170);
  EXPECT_EQ(background[0], colour[0]);
  EXPECT_EQ(background[1], colour[1]);
  EXPECT_EQ(background[2], colour[2]);
}

// One row of a profile's CSV file.
struct ProfileRow {
  long long frame = 0;
  float beat = 0;
  std::string pass;
  double gpu = -1, host = -1;
};

std::vector<ProfileRow> readProfile(const std::string& path) {
  std::vector<ProfileRow> rows;
  std::istringstream csv(readFile(path));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "frame,beat,pass,gpu_ms,host_ms");
  while (std::getline(csv, line)) {
    ProfileRow row;
    char pass[64] = {};
    if (std::sscanf(line.c_str(), "%lld,%f,%63[^,],%lf,%lf", &row.frame, &row.beat, pass, &row.gpu,
                    &row.host) != 5) {
      ADD_FAILURE() << "not a profile row: " << line;
      continue;
    }
    row.pass = pass;
    rows.push_back(row);
  }
  return rows;
}

// Profiled too: the profile times each still alone (not its settle run), under its number and
// beat, as the benchmark's stills in three scenes rely on; and timing leaves the pictures alone.
TEST(ShowRender, BeatsWritesNumberedStillsEachAsASingleStillWouldBeAndProfilesEachOnce) {
  Scratch scratch;
  RenderRun run = render(scratch, "--beats 10:11:0.5 --out stills --settle 2 --profile times.csv " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.out.find("whole frame"), std::string::npos) << run.out;
  std::vector<ProfileRow> frames;
  for (const ProfileRow& row : readProfile(scratch.file("times.csv")))
    if (row.pass == "frame") frames.push_back(row);
  ASSERT_EQ(frames.size(), 3u);
  RenderRun single = render(scratch, "--beat 10.5 --out single.png --settle 2 " + small);
  ASSERT_EQ(single.exitCode, 0) << single.error;
  const float beats[] = {10.0f, 10.5f, 11.0f};
  for (int i = 0; i < 3; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "stills/beat_%05d.png", i);
    Pattern pattern = readPattern(loadPicture(scratch.file(name)));
    EXPECT_EQ(pattern.showTime, beats[i]) << name;
    EXPECT_EQ(pattern.frameCounter, 2u) << name;
    EXPECT_EQ(frames[i].frame, i) << name;
    EXPECT_EQ(frames[i].beat, beats[i]) << name;
    EXPECT_GT(frames[i].host, 0) << name;
  }
  EXPECT_FALSE(fs::exists(scratch.file("stills/beat_00003.png")));
  EXPECT_EQ(readFile(scratch.file("stills/beat_00001.png")), readFile(scratch.file("single.png")));
}

// A list of beats renders in the order given; --stats prints one line per still and writes the
// same figures, those of the pictures written, as CSV rows.
TEST(ShowRender, StatsGiveTheFiguresOfEveryStillWrittenOnALineAndInTheCsvFile) {
  Scratch scratch;
  RenderRun run = render(scratch, "--beats 40,3.5 --out stills --settle 1 --stats figures.csv " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  std::istringstream csv(readFile(scratch.file("figures.csv")));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, statsCsvHeader);
  const double beats[] = {40, 3.5};
  const uint32_t nodes[] = {3, 1};  // the built-in show's node 3 holds beat 40, node 1 beat 3.5
  for (int i = 0; i < 2; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "stills/beat_%05d.png", i);
    Picture picture = loadPicture(scratch.file(name));
    ASSERT_EQ(picture.width, 320) << name;
    EXPECT_EQ(readPattern(picture).node, nodes[i]) << name;
    PictureStats stats = measurePicture(picture.width, picture.height, picture.rgba);
    EXPECT_GT(stats.contrast, 0.05) << name;  // the pattern's blocks, not a flat picture
    char text[160];
    std::snprintf(text, sizeof text, "stats: still %d at beat %g: %s\n", i, beats[i],
                  describeStats(stats).c_str());
    EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
    ASSERT_TRUE(std::getline(csv, line)) << "no row for " << name;
    EXPECT_EQ(line, statsCsvRow(i, beats[i], stats));
  }
  EXPECT_FALSE(std::getline(csv, line)) << line;
  EXPECT_FALSE(fs::exists(scratch.file("figures.csv.tmp")));
}

// ---- Frame ranges and slices ---------------------------------------------------------------

TEST(ShowRender, FrameKOfARangeShowsBeatKTimes2Point3Over30AndTheDeltaFromTheFrameBefore) {
  Scratch scratch;
  RenderRun run = render(scratch, "--fps 30 --from 0 --to 1.2 --out frames --settle 3 " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  float previous = 0;
  for (int k = 0; k < 16; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "frames/frame_%06d.png", k);
    ASSERT_TRUE(fs::exists(scratch.file(name))) << name;
    Pattern pattern = readPattern(loadPicture(scratch.file(name)));
    float beat = static_cast<float>(k * 2.3 / 30);
    EXPECT_EQ(pattern.showTime, beat) << name;
    // Before beat 0 the settle frames hold at 0, where the delta is its least, 0.0001.
    EXPECT_EQ(pattern.deltaTime, k == 0 ? 0.0001f : beat - previous) << name;
    EXPECT_EQ(pattern.frameCounter, static_cast<uint32_t>(3 + k)) << name;
    previous = beat;
  }
  EXPECT_FALSE(fs::exists(scratch.file("frames/frame_000016.png")));
}

TEST(ShowRender, SlicesJoinedEqualTheWholeRender) {
  Scratch scratch;
  const std::string range = "--fps 30 --from 40 --to 42 --settle 3 " + small;
  ASSERT_EQ(render(scratch, range + " --out whole").exitCode, 0);
  RenderRun first = render(scratch, range + " --out joined --frames 0:11");
  ASSERT_EQ(first.exitCode, 0) << first.error;
  RenderRun second = render(scratch, range + " --frames 11:1000 --out joined");
  ASSERT_EQ(second.exitCode, 0) << second.error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scratch.path / "whole")) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(names.size(), 26u);  // 2 beats at 30 frames a second
  size_t joined = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path / "joined")) joined += entry.is_regular_file();
  EXPECT_EQ(joined, names.size());
  for (const std::string& name : names) {
    std::string whole = readFile(scratch.file("whole/" + name));
    ASSERT_FALSE(whole.empty()) << name;
    EXPECT_EQ(whole, readFile(scratch.file("joined/" + name))) << name;
  }
  RenderRun beyond = render(scratch, range + " --out joined --frames 26:30");
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_NE(beyond.error.find("the range has only 26 frames"), std::string::npos) << beyond.error;
}

// Each pass of --repeat starts from a fresh timeline, as the first does after start-up: without
// settle frames the first frame's delta is its beat, not the step back from the last frame.
TEST(ShowRender, EveryPassOfARepeatedRangeDispatchesAsTheFirstAndIsFollowedByItsMemory) {
  Scratch scratch;
  std::string show = writeSmallShow(scratch);
  const std::string range = "--show '" + show + "' --fps 10 --from 2 --to 6 --settle 0 " + small;
  RenderRun once = render(scratch, range + " --out once");
  ASSERT_EQ(once.exitCode, 0) << once.error;
  EXPECT_EQ(once.out, "");
  RenderRun repeated = render(scratch, range + " --out repeated --repeat 3");
  ASSERT_EQ(repeated.exitCode, 0) << repeated.error;
  std::istringstream lines(repeated.out);
  std::string line;
  std::vector<std::string> reports;
  while (std::getline(lines, line)) reports.push_back(line);
  ASSERT_EQ(reports.size(), 4u) << repeated.out;
  EXPECT_EQ(reports[0].rfind("start-up: resident ", 0), 0u) << reports[0];
  for (int pass = 1; pass <= 3; ++pass) {
    long long resident = 0, peak = 0, heap = 0;
    std::string expected = "pass " + std::to_string(pass) + " of 3: 17 frames, 2 scene nodes drawn; ";
    ASSERT_EQ(reports[pass].rfind(expected, 0), 0u) << reports[pass];
    ASSERT_EQ(std::sscanf(reports[pass].c_str() + expected.size(),
                          "resident %lld kB, peak %lld kB, heap in use %lld kB", &resident, &peak, &heap),
              3)
        << reports[pass];
    EXPECT_GT(resident, 0);
    EXPECT_GE(peak, resident);
    EXPECT_GT(heap, 0);
  }
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(scratch.path / "once")) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(readFile(entry.path().string()) == readFile(scratch.file("repeated/" + name))) << name;
    pictures += 1;
  }
  EXPECT_EQ(pictures, 17u);  // 4 beats at 10 frames a second
  Pattern first = readPattern(loadPicture(scratch.file("repeated/frame_000000.png")));
  EXPECT_EQ(first.deltaTime, 2.0f);
  EXPECT_EQ(first.showTime, 2.0f);
}

// ---- Video -------------------------------------------------------------------------------------

TEST(ShowRender, AnEightBeatVideoLasts3Point478SecondsInPictureAndSound) {
  Scratch scratch;
  RenderRun run =
      render(scratch,
             "--video show.mp4 --fps 30 --from 16 --to 24 --settle 2 --music '" SHOW_MUSIC_PATH "' " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  ASSERT_TRUE(fs::exists(scratch.file("show.mp4")));
  EXPECT_FALSE(fs::exists(scratch.file("show.mp4.tmp")));
  std::map<std::string, std::string> video = probe(scratch.file("show.mp4"), "v");
  std::map<std::string, std::string> audio = probe(scratch.file("show.mp4"), "a");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(video["nb_frames"], "104");
  EXPECT_EQ(audio["codec_name"], "aac");
  EXPECT_EQ(audio["sample_rate"], "44100");
  const double seconds = 8 / 2.3;  // 3.478
  // Whole frames: 104 of them come nearest, within half a frame.
  EXPECT_NEAR(std::stod(video["duration"]), seconds, 0.5 / 30);
  EXPECT_NEAR(std::stod(audio["duration"]), seconds, 0.002);
  // +faststart: the index comes before the media data, so a browser can start at once.
  std::string bytes = readFile(scratch.file("show.mp4"));
  ASSERT_NE(bytes.find("moov"), std::string::npos);
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

TEST(ShowRender, CtrlCStopsAndLeavesAPlayablePartialVideo) {
  Scratch scratch;
  std::string command = "cd '" + scratch.path.string() +
                        "' && exec env -u DISPLAY '" SHOW_RENDER_PATH
                        "' --video show.mp4 --fps 30 --from 0 --to 200 --settle 0 --music '" SHOW_MUSIC_PATH
                        "' " +
                        small + " 2>stderr.txt";
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Once frames reach the encoder the file grows; then the user presses Ctrl-C.
  std::string growing = scratch.file("show.mp4.tmp");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline &&
         (!fs::exists(growing) || fs::file_size(growing) < 20000)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  std::string error = readFile(scratch.file("stderr.txt"));
  EXPECT_EQ(WEXITSTATUS(status), 130) << error;
  EXPECT_NE(error.find("interrupted after"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(scratch.file("show.mp4"))) << "a stopped video must not look complete";
  EXPECT_FALSE(fs::exists(growing));
  ASSERT_TRUE(fs::exists(scratch.file("show.partial.mp4"))) << error;
  std::map<std::string, std::string> video = probe(scratch.file("show.partial.mp4"), "v");
  std::map<std::string, std::string> audio = probe(scratch.file("show.partial.mp4"), "a");
  ASSERT_FALSE(video["duration"].empty());
  double seconds = std::stod(video["duration"]);
  EXPECT_GT(seconds, 0.1);
  EXPECT_LT(seconds, 200 / 2.3);
  EXPECT_NEAR(std::stod(audio["duration"]), seconds, 0.05);
}

// ---- Contact sheet, another show, profile -------------------------------------------------------

TEST(ShowRender, ContactSheetOfAShowTextHasOneThumbnailPerSceneNodeTakenMidNode) {
  Scratch scratch;
  writeSmallShow(scratch);
  RenderRun run = render(scratch, "--show small.txt --contact-sheet sheet.png --settle 2 " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  Picture sheet = loadPicture(scratch.file("sheet.png"));
  // Two 320 x 180 thumbnails side by side, each with a label strip, 4 pixels apart.
  ASSERT_EQ(sheet.width, 4 + 2 * (320 + 4));
  ASSERT_EQ(sheet.height, 4 + 180 + 24 + 4);
  for (int node = 1; node <= 2; ++node) {
    int left = 4 + (node - 1) * 324;
    uint8_t colour[3];
    testPatternColour(node, colour);
    const uint8_t* background = sheet.at(left + 20, 4 + 170);
    EXPECT_EQ(background[0], colour[0]) << node;
    EXPECT_EQ(background[1], colour[1]) << node;
    EXPECT_EQ(background[2], colour[2]) << node;
    Picture thumbnail;
    thumbnail.width = 320;
    thumbnail.height = 180;
    for (int y = 0; y < 180; ++y) {
      const uint8_t* row = sheet.at(left, 4 + y);
      thumbnail.rgba.insert(thumbnail.rgba.end(), row, row + 320 * 4);
    }
    Pattern pattern = readPattern(thumbnail);
    EXPECT_EQ(pattern.showTime, node == 1 ? 2.0f : 6.0f);
    EXPECT_EQ(pattern.node, static_cast<uint32_t>(node));
  }
  // The label strip carries light text.
  int light = 0;
  for (int y = 4 + 180; y < 4 + 180 + 24; ++y) {
    for (int x = 4; x < 324; ++x) light += sheet.at(x, y)[0] > 200;
  }
  EXPECT_GT(light, 100);
}

TEST(ShowRender, AShowTextWithAFaultIsRefusedWithItsLine) {
  Scratch scratch;
  std::ofstream(scratch.file("bad.txt")) << "param 0 1 = 0\nnode 0 end 8 9 replace lineer\n";
  RenderRun run = render(scratch, "--show bad.txt --beat 1 --out x.png " + small);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.error.find("bad.txt:2: "), std::string::npos) << run.error;
  EXPECT_FALSE(fs::exists(scratch.file("x.png")));
}

TEST(ShowRender, ProfileWritesATableAndOneCsvRowPerFrameWithItsBeat) {
  Scratch scratch;
  RenderRun run =
      render(scratch, "--fps 30 --from 0 --to 0.5 --out frames --profile times.csv --settle 1 " + small);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.out.find("whole frame"), std::string::npos) << run.out;
  int frames = 0;
  for (const ProfileRow& row : readProfile(scratch.file("times.csv"))) {
    if (row.pass != "frame") continue;
    EXPECT_EQ(row.frame, frames);
    EXPECT_EQ(row.beat, static_cast<float>(frames * 2.3 / 30));
    EXPECT_GE(row.gpu, 0);
    EXPECT_GT(row.host, 0);
    ++frames;
  }
  EXPECT_EQ(frames, 7);
}

// Each of the mesh extraction's four dispatches gets its own row in every frame of the profile,
// timed inside the scene drawn into the scene pipeline's position 0.
TEST(ShowRender, ProfileOfTheComputeMeshExampleTimesItsFourDispatches) {
  Scratch scratch;
  RenderRun run =
      render(scratch, "--show '" EXAMPLE_SHOW_DIR
                      "/compute_mesh.txt' --fps 30 --from 10 --to 10.2 --settle 1 --size 320x180 --quiet "
                      "--out frames --profile times.csv");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  for (const char* dispatch : {"mesh/sampling", "mesh/crossings", "mesh/vertices", "mesh/triangles"})
    EXPECT_NE(run.out.find(dispatch), std::string::npos) << run.out;
  std::map<long long, std::vector<std::string>> passes;  // per frame, the rows after "frame"
  for (const ProfileRow& row : readProfile(scratch.file("times.csv"))) {
    EXPECT_GE(row.gpu, 0) << row.pass;
    EXPECT_GE(row.host, 0) << row.pass;
    if (row.pass != "frame") passes[row.frame].push_back(row.pass);
  }
  ASSERT_EQ(passes.size(), 3u);
  const std::vector<std::string> expected = {"scene/0", "mesh/sampling", "mesh/crossings", "mesh/vertices",
                                             "mesh/triangles"};
  for (const auto& [frame, names] : passes) {
    ASSERT_GE(names.size(), expected.size()) << "frame " << frame;
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5), expected) << "frame " << frame;
  }
}

// ---- Golden frames of the built-in show ------------------------------------------------------

// The contact sheet of the built-in show at 320 x 180 holds one still from the middle of every
// scene node; each is compared with its place in the golden sheet, which is also the README's
// picture of the show, with the tolerance of the other golden frames: at most 0.1 % of its
// pixels may have a channel more than 2 levels off.
TEST(ShowRender, EverySceneNodeOfTheBuiltInShowLooksAsItsGoldenFrame) {
  Scratch scratch;
  RenderRun run = render(scratch, "--contact-sheet sheet.png --size 320x180 --settle 4 --quiet");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  Picture sheet = loadPicture(scratch.file("sheet.png"));
  Picture golden = loadPicture(SHOW_GOLDEN_DIR "/built_in_show.png");
  ASSERT_GT(golden.width, 0) << "no golden sheet";
  ASSERT_EQ(sheet.width, golden.width);
  ASSERT_EQ(sheet.height, golden.height);
  constexpr int scenes = 11, columns = 4, gap = 4, labelHeight = 24, width = 320, height = 180;
  bool alike = true;
  for (int slot = 0; slot < scenes; ++slot) {
    int left = gap + (slot % columns) * (width + gap),
        top = gap + (slot / columns) * (height + labelHeight + gap);
    int differing = 0;
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(sheet.at(x, y)[c] - golden.at(x, y)[c]));
        differing += worst > 2;
      }
    }
    EXPECT_LE(differing, width * height / 1000) << "thumbnail " << slot << ": pixels more than 2 levels off";
    alike = alike && differing <= width * height / 1000;
  }
  if (!alike) {
    // Kept for a look: copy it over the golden sheet only once every picture is right.
    fs::path kept = fs::temp_directory_path() / "built_in_show_rendered.png";
    fs::copy_file(scratch.file("sheet.png"), kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the sheet rendered is kept as " << kept.string();
  }
}

// ---- The chain picture through the whole post chain -------------------------------------

// The golden frames of the chain picture at beats 2, 4.5 and 7, made with
//   show-render --show tests/tools/show_render/chain_show.txt --test-pattern chain --size 320x180
//     --beats 2:7:2.5 --out tests/tools/show_render/chain_golden
// Render them anew when a pass changes on purpose, and look at each before committing it.
const char* const chainGoldenDir = SHOW_SOURCE_DIR "/tests/tools/show_render/chain_golden";
const char* const chainRender = "--show '" SHOW_SOURCE_DIR
                                "/tests/tools/show_render/chain_show.txt' --test-pattern chain "
                                "--size 320x180 --beats 2:7:2.5 --out chain --quiet";
constexpr int chainStills = 3;

// Pixels with a channel more than tolerance apart, and the largest difference.
struct PictureDifference {
  int pixelsBeyond = 0, largest = 0;
};

PictureDifference compare(const Picture& a, const Picture& b, int tolerance) {
  PictureDifference d;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
    d.largest = std::max(d.largest, worst);
    d.pixelsBeyond += worst > tolerance;
  }
  return d;
}

std::string stillName(int k) {
  char name[32];
  std::snprintf(name, sizeof name, "beat_%05d.png", k);
  return name;
}

// Mean over a rectangle of the picture (x, y from the top left) of the green channel, and the
// mean square of the step from one pixel to the next along x and along y: a blur spreads each
// edge's step over many small ones and loses most of it.
struct Area {
  double mean = 0, acrossX = 0, acrossY = 0;
};

Area measure(const Picture& p, int left, int top, int right, int bottom) {
  Area a;
  int n = 0;
  for (int y = top; y < bottom - 1; ++y) {
    for (int x = left; x < right - 1; ++x) {
      int g = p.at(x, y)[1], dx = g - p.at(x + 1, y)[1], dy = g - p.at(x, y + 1)[1];
      a.mean += g;
      a.acrossX += dx * dx;
      a.acrossY += dy * dy;
      ++n;
    }
  }
  a.mean /= n;
  a.acrossX /= n;
  a.acrossY /= n;
  return a;
}

// Each still against its golden frame: at most 2 levels apart in every channel, on all but one
// pixel in a thousand.
void expectGoldenFrames(const Picture (&stills)[chainStills]) {
  for (int k = 0; k < chainStills; ++k) {
    SCOPED_TRACE(stillName(k));
    Picture golden = loadPicture(std::string(chainGoldenDir) + "/" + stillName(k));
    ASSERT_EQ(golden.width, 320) << "missing golden frame";
    ASSERT_EQ(golden.height, 180);
    PictureDifference d = compare(stills[k], golden, 2);
    EXPECT_LE(d.pixelsBeyond, 320 * 180 / 1000) << "largest difference " << d.largest;
  }
}

// What the picture calls for, read from the rendered stills themselves, so that a golden frame
// of a wrong picture cannot pass for a right one. Picture rows count from the top here.
void expectNeitherBlackNorWashedOut(const Picture (&stills)[chainStills]) {
  for (const Picture& still : stills) {
    Area whole = measure(still, 0, 0, 320, 180);
    EXPECT_GT(whole.mean, 30);
    EXPECT_LT(whole.mean, 180);
  }
}

void expectDepthOfField(const Picture (&stills)[chainStills]) {
  // Checkerboards below the dark band: near on the left, far on the right.
  Area nearAt2 = measure(stills[0], 20, 60, 140, 120), farAt2 = measure(stills[0], 180, 60, 300, 120);
  Area nearAt7 = measure(stills[2], 20, 60, 140, 120), farAt7 = measure(stills[2], 180, 60, 300, 120);
  EXPECT_GT(nearAt2.acrossY, 3 * farAt2.acrossY) << "focused near at beat 2";
  EXPECT_GT(farAt7.acrossY, 3 * nearAt7.acrossY) << "focused far at beat 7";
}

void expectMotionBlur(const Picture (&stills)[chainStills]) {
  // At beat 4.5 the camera slides along x: the near checker's steps along x melt, those along
  // y stay.
  Area still = measure(stills[0], 20, 60, 140, 120), moving = measure(stills[1], 20, 60, 140, 120);
  EXPECT_LT(moving.acrossX, 0.3 * still.acrossX);
  EXPECT_GT(moving.acrossY, moving.acrossX) << "blurred along x, not across";
}

void expectBloomAndGlare(const Picture& p) {
  // The band, black on its own, runs from 0.74 to 0.86 of the height from the bottom; the
  // points sit on it at 0.8 (y = 36 from the top), the near half's at x = 20, 60, 100, 140.
  // Streak glare runs along x.
  EXPECT_GT(p.at(20, 36)[1], 250) << "the point itself";
  int onTheRow = p.at(40, 36)[1], above = p.at(40, 28)[1], below = p.at(40, 44)[1];
  EXPECT_GT(onTheRow, above + 15) << "glare streak along the row of points";
  EXPECT_GT(onTheRow, below + 15) << "glare streak along the row of points";
  EXPECT_GT(below, 60) << "bloom lifts the black band between the points";
  EXPECT_GT(p.at(20, 44)[1], below + 15) << "the bloom is strongest next to a point";
}

// One render for every check: it is the slowest part.
TEST(ChainPicture, ThroughTheWholeChainMatchesItsGoldenFramesAndShowsWhatThePictureCallsFor) {
  Scratch scratch;
  RenderRun run = render(scratch, chainRender);
  ASSERT_EQ(run.exitCode, 0) << run.error;
  Picture stills[chainStills];
  for (int k = 0; k < chainStills; ++k) {
    stills[k] = loadPicture(scratch.file("chain/" + stillName(k)));
    ASSERT_EQ(stills[k].width, 320) << stillName(k);
  }
  expectGoldenFrames(stills);
  expectNeitherBlackNorWashedOut(stills);
  expectDepthOfField(stills);
  expectMotionBlur(stills);
  expectBloomAndGlare(stills[0]);
}

// The camera motion blur shows at most the camera's motion over 1/30 s of show time. The chain
// picture at beat 4.5, where the camera slides, each still after one settle frame: the frame
// before is 1/30 s earlier at 30 fps and 0.5 s earlier at 2 fps, yet both blur alike; at 60 fps
// the blur spans its own, shorter step. Anti-aliasing, afterglow and dither are off and eye
// adaptation settles at once, so the blur is the only pass whose picture depends on the step.
TEST(ChainPicture, ASlowFramesMotionBlurSpansWhatA30FpsFramesDoes) {
  Scratch scratch;
  std::string show = scratch.file("chain_without_history.txt");
  std::ofstream(show) << readFile(SHOW_SOURCE_DIR "/tests/tools/show_render/chain_show.txt")
                      << "clip 3 0 9 replace linear\n"
                         "  track jitter\n    key 0 = 0\n"
                         "  track afterglow\n    key 0 = 0\n"
                         "  track dither\n    key 0 = 0\n"
                         "  track eyeSpeed\n    key 0 = 1000\n";
  Picture stills[3];
  const int rates[] = {30, 2, 60};
  for (int i = 0; i < 3; ++i) {
    std::string name = "at_" + std::to_string(rates[i]) + ".png";
    RenderRun run = render(scratch, "--show '" + show +
                                        "' --test-pattern chain --size 320x180 --beat 4.5 --settle 1 --fps " +
                                        std::to_string(rates[i]) + " --out " + name + " --quiet");
    ASSERT_EQ(run.exitCode, 0) << run.error;
    stills[i] = loadPicture(scratch.file(name));
    ASSERT_EQ(stills[i].width, 320) << name;
  }
  PictureDifference slow = compare(stills[1], stills[0], 0);
  EXPECT_EQ(slow.pixelsBeyond, 0) << "2 fps against 30 fps, largest difference " << slow.largest;
  // The near checker's steps along x: blurred at 30 fps, less so over the half step of 60 fps.
  Area at30 = measure(stills[0], 20, 60, 140, 120), at60 = measure(stills[2], 20, 60, 140, 120);
  EXPECT_GT(at60.acrossX, 1.5 * at30.acrossX);
}

TEST(ShowRender, ProfileOfTheSceneChainReportsItAgainstACopyAndThePyramidAgainstItsOwnDraw) {
  Scratch scratch;
  std::string show =
      "--show '" SHOW_SOURCE_DIR "/tests/tools/show_render/chain_show.txt' --test-pattern chain ";
  RenderRun run = render(scratch, show +
                                      "--fps 30 --from 2 --to 2.2 --settle 1 --size 320x180 --out frames "
                                      "--profile times.csv --quiet");
  ASSERT_EQ(run.exitCode, 0) << run.error;
  EXPECT_NE(run.out.find("scene chain, positions 1-11: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("x one copy (program 16) at 320x180"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("x one full-size draw of its program (24)"), std::string::npos) << run.out;
  // Every frame: positions 1 to 11 once each, then the two reference draws after them.
  std::map<std::string, int> rows;
  for (const ProfileRow& row : readProfile(scratch.file("times.csv"))) {
    rows[row.pass] += 1;
    EXPECT_GE(row.gpu, 0) << row.pass;
  }
  int frames = rows["frame"];
  EXPECT_GE(frames, 2);
  for (int position = 1; position <= 11; ++position)
    EXPECT_EQ(rows["scene/" + std::to_string(position)], frames);
  EXPECT_EQ(rows["reference/copy"], frames);
  EXPECT_EQ(rows["reference/bloom"], frames);
}

// ---- Refusals ------------------------------------------------------------------------------

TEST(ShowRender, BadArgumentsPrintTheUsageAndExitWithCode2) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"", "usage: show-render"},
      {"--beat 82", "--beat needs --out"},
      {"--beat x --out a.png", "--beat takes a number, not 'x'"},
      {"--beat 1 --out a.png --size 300x200", "is not 16:9"},
      {"--beat 1 --out a.png --size 320", "--size takes WIDTHxHEIGHT"},
      {"--beats 5:1:1 --out d", "LAST not before FIRST"},
      {"--beats 1:5 --out d", "--beats takes FIRST:LAST:STEP"},
      {"--beats 1,x --out d", "or a list B1,B2,... in beats, not '1,x'"},
      {"--video v.mp4 --frames 5:2", "--frames takes FIRST:END"},
      {"--video v.mp4 --fps 0", "--fps must be 1 to 1000"},
      {"--video v.mp4 --from 8 --to 4", "--to must be after --from"},
      {"--beat 1 --out a.png --video v.mp4", "belong to a frame range"},
      {"--beat 1 --beats 1:2:1 --out a", "cannot be combined"},
      {"--fps 30", "needs --video FILE.mp4 and/or --out DIR"},
      {"--frobnicate", "unknown option '--frobnicate'"},
      {"--beat 1 --out", "--out needs a value"},
      {"--fps 1 --out d --repeat 0", "--repeat takes a whole number of passes from 1 to 1000, not '0'"},
      {"--fps 1 --out d --repeat 1001", "from 1 to 1000, not '1001'"},
      {"--fps 1 --out d --repeat two", "not 'two'"},
      {"--fps 1 --out d --repeat", "--repeat needs a value"},
      {"--video v.mp4 --repeat 2", "without --video, --profile or --list"},
      {"--fps 1 --out d --profile p.csv --repeat 2", "without --video, --profile or --list"},
      {"--fps 1 --list --repeat 2", "without --video, --profile or --list"},
      {"--beat 1 --out a.png --repeat 2", "--repeat belongs to a frame range"},
      // Beats and frame counts a render can reach, so that no count overflows.
      {"--from 0 --to 1e300 --fps 30 --out d --list", "--to 1e300 lies beyond the beats a render reaches"},
      {"--beat -2e6 --out a.png", "--beat -2e6 lies beyond the beats a render reaches"},
      {"--beats 0:1e7:1e6 --out d", "--beats 0:1e7:1e6 lies beyond"},
      {"--fps 30 --from 1e7 --out d", "--from 1e7 lies beyond"},
      {"--to 2e5 --fps 1000 --out d", "make 86956522 frames, more than the 1000000 a range may have"},
      {"--beats 0:100000:1 --settle 100 --out d", "plans 10100101 frames, more than the 10000000"},
      // yuv420p halves the colour both ways.
      {"--video v.mp4 --size 16x9", "--video needs an even width and height (H.264 in yuv420p); 16x9 is not"},
  };
  Scratch scratch;
  for (const auto& c : cases) {
    RenderRun run = render(scratch, c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.arguments << "\n" << run.error;
    EXPECT_NE(run.error.find("usage: show-render"), std::string::npos) << c.arguments;
  }
}

// --default-probe is a switch: it takes no value, goes with every kind of render, and the usage
// tells what it does.
TEST(RenderOptions, DefaultProbeIsASwitchThatGoesWithEveryKindOfRender) {
  const struct {
    std::vector<std::string> arguments;
    bool defaultProbe;
    const char* refusal;  // empty: the arguments are taken
  } cases[] = {
      {{"--beat", "1", "--out", "a.png"}, false, ""},
      {{"--beat", "1", "--out", "a.png", "--default-probe"}, true, ""},
      {{"--default-probe", "--contact-sheet", "s.png"}, true, ""},
      {{"--fps", "30", "--out", "d", "--default-probe", "--test-pattern"}, true, ""},
      {{"--video", "v.mp4", "--default-probe", "--from", "2"}, true, ""},
      {{"--default-probe", "yes", "--beat", "1", "--out", "a.png"}, true, "unknown option 'yes'"},
      {{"--default-probe"}, true, "nothing to render"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    RenderOptions options;
    std::string error;
    EXPECT_EQ(parseRenderOptions(c.arguments, options, error), *c.refusal == '\0');
    EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
    EXPECT_EQ(options.defaultProbe, c.defaultProbe);
  }
  EXPECT_NE(std::string(renderUsage).find("  --default-probe   build no environment probe"),
            std::string::npos);
}

TEST(ShowRender, AnOutputThatCannotBeWrittenIsRefusedBeforeRendering) {
  Scratch scratch;
  RenderRun still = render(scratch, "--beat 1 --out missing/dir/a.png " + small);
  EXPECT_EQ(still.exitCode, 1);
  EXPECT_NE(still.error.find("cannot write missing/dir/a.png"), std::string::npos) << still.error;
  RenderRun stats = render(scratch, "--beat 1 --out a.png --stats missing/s.csv " + small);
  EXPECT_EQ(stats.exitCode, 1);
  EXPECT_NE(stats.error.find("cannot write missing/s.csv"), std::string::npos) << stats.error;
  EXPECT_FALSE(fs::exists(scratch.file("a.png")));
  std::ofstream(scratch.file("plain")) << "a file, not a directory";
  RenderRun frames = render(scratch, "--fps 30 --to 1 --out plain " + small);
  EXPECT_EQ(frames.exitCode, 1);
  EXPECT_NE(frames.error.find("cannot make the directory plain"), std::string::npos) << frames.error;
  RenderRun video = render(scratch, "--video missing/v.mp4 --to 1 --music '" SHOW_MUSIC_PATH "' " + small);
  EXPECT_EQ(video.exitCode, 1);
  EXPECT_NE(video.error.find("cannot write missing/v.mp4"), std::string::npos) << video.error;
  RenderRun music = render(scratch, "--video v.mp4 --to 1 --music nowhere.ogg " + small);
  EXPECT_EQ(music.exitCode, 1);
  EXPECT_NE(music.error.find("cannot read the music nowhere.ogg"), std::string::npos) << music.error;
  EXPECT_FALSE(fs::exists(scratch.file("v.mp4")));
  EXPECT_FALSE(fs::exists(scratch.file("v.mp4.tmp")));
}

// Outputs that are directories, a show that runs too long, and show texts and music that the
// render cannot take: each refused before the start-up, naming the file and the real reason.
TEST(ShowRender, WhatCannotBeRenderedIsRefusedBeforeTheStartUpWithItsReason) {
  Scratch scratch;
  fs::create_directories(scratch.path / "adir");
  // The music checks come after ffmpeg is found; this one is never started.
  fs::create_directories(scratch.path / "bin");
  std::ofstream(scratch.file("bin/ffmpeg")) << "#!/bin/sh\nexit 1\n";
  fs::permissions(scratch.file("bin/ffmpeg"), fs::perms::owner_all);
  const std::string path = "PATH='" + scratch.file("bin") + ":/usr/bin:/bin'";
  std::ofstream(scratch.file("big.txt")) << smallShow;
  fs::resize_file(scratch.file("big.txt"), uintmax_t(3) << 30);
  std::ofstream(scratch.file("long.txt")) << "param 0 1 = 0\nnode 0 end 1e30 2e30 replace linear\n"
                                             "node 1 raymarch 0 1e30 replace linear\n";
  std::ofstream(scratch.file("huge.ogg")) << "OggS";
  fs::resize_file(scratch.file("huge.ogg"), uintmax_t(3) << 30);
  std::ofstream(scratch.file("damaged.ogg")) << std::string(5000, 'x');
  ASSERT_EQ(::mkfifo(scratch.file("pipe.ogg").c_str(), 0600), 0);
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--beat 1 --out adir", "cannot write adir: it is a directory"},
      {"--contact-sheet adir", "cannot write adir: it is a directory"},
      {"--video adir --to 1", "cannot write adir: it is a directory"},
      {"--beat 1 --out a.png --show big.txt",
       "cannot read 'big.txt': 3221225472 bytes is larger than the 16 MiB"},
      {"--fps 30 --out d --show long.txt",
       "the show ends at beat 1e+30: from beat 0 at 30 frames a second that makes"},
      {"--video v.mp4 --to 1 --music adir", "the music adir: it is a directory"},
      {"--video v.mp4 --to 1 --music /dev/zero", "the music /dev/zero: it is a device, not a regular file"},
      {"--video v.mp4 --to 1 --music pipe.ogg", "the music pipe.ogg: it is a named pipe, not a regular file"},
      {"--video v.mp4 --to 1 --music huge.ogg",
       "the music huge.ogg: 3221225472 bytes is larger than the 256 MiB the player reads"},
      {"--video v.mp4 --to 1 --music damaged.ogg", "the music damaged.ogg: it is not whole Ogg pages"},
  };
  for (const auto& c : cases) {
    RenderRun run = render(scratch, c.arguments + " " + small, path);
    EXPECT_EQ(run.exitCode, 1) << c.arguments << "\n" << run.error;
    EXPECT_NE(run.error.find(c.message), std::string::npos) << c.arguments << "\n" << run.error;
    // Refused before the start-up, which names the renderer first.
    EXPECT_EQ(run.error.find("show-render: 320x180"), std::string::npos) << c.arguments << "\n" << run.error;
  }
  EXPECT_FALSE(fs::exists(scratch.file("d")));
  EXPECT_FALSE(fs::exists(scratch.file("v.mp4.tmp")));
  EXPECT_FALSE(fs::exists(scratch.file("adir.tmp")));
}

// show-render --video from the scratch folder, in the background, with the fake ffmpeg of bin/
// and its temporary files in tmp/.
pid_t startVideoRender(const Scratch& scratch) {
  fs::create_directories(scratch.path / "tmp");
  std::string command = "cd '" + scratch.path.string() + "' && exec env -u DISPLAY PATH='" +
                        scratch.file("bin") + ":/usr/bin:/bin' TMPDIR='" + scratch.file("tmp") +
                        "' '" SHOW_RENDER_PATH
                        "' --video v.mp4 --fps 30 --to 8 --settle 0 --music '" SHOW_MUSIC_PATH "' " +
                        small + " >stdout.txt 2>stderr.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// Waits for the file to hold something (for at most `seconds`); false when it never did.
bool waitForFile(const std::string& path, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::error_code error;
  while (fs::file_size(path, error) == 0 || error) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The exit code of the process, or -1 when it did not end within the time (it is then killed).
int exitWithin(pid_t pid, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ffmpeg that stops reading its input held both writing threads in their writes, and a
// Ctrl-C only set the stop flag: Ctrl-C must end the render, with exit code 130, ffmpeg and
// nothing of the video left, during the start-up as while frames are written.
TEST(ShowRender, CtrlCEndsARenderWhoseFfmpegStoppedReadingAndLeavesNothing) {
  for (bool duringStartUp : {true, false}) {
    SCOPED_TRACE(duringStartUp ? "during the start-up" : "while a frame is written");
    Scratch scratch;
    fs::create_directories(scratch.path / "bin");
    // It takes the first byte of the first frame, then never reads again.
    std::ofstream(scratch.file("bin/ffmpeg"))
        << "#!/bin/sh\necho $$ > pid.txt\n"
        << (duringStartUp ? "" : "head -c 1 <&3 > taken.txt\n") << "exec sleep 600\n";
    fs::permissions(scratch.file("bin/ffmpeg"), fs::perms::owner_all);
    pid_t pid = startVideoRender(scratch);
    ASSERT_GT(pid, 0);
    std::string marker = scratch.file(duringStartUp ? "pid.txt" : "taken.txt");
    if (!waitForFile(marker, 600)) {
      ::kill(pid, SIGKILL);
      FAIL() << "the fake ffmpeg never got that far: " << readFile(scratch.file("stderr.txt"));
    }
    ::kill(pid, SIGINT);
    int code = exitWithin(pid, 120);
    std::string error = readFile(scratch.file("stderr.txt"));
    EXPECT_EQ(code, 130) << error;
    EXPECT_NE(error.find("no video is left"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(scratch.file("v.mp4")));
    EXPECT_FALSE(fs::exists(scratch.file("v.mp4.tmp")));
    EXPECT_FALSE(fs::exists(scratch.file("v.partial.mp4")));
    EXPECT_TRUE(fs::is_empty(scratch.path / "tmp")) << "ffmpeg's log is left behind";
    pid_t ffmpeg = static_cast<pid_t>(std::stol(readFile(scratch.file("pid.txt"))));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::kill(ffmpeg, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(::kill(ffmpeg, 0), 0) << "ffmpeg still runs";
  }
}

TEST(ShowRender, WithoutFfmpegOrWithAFailingOneNoVideoIsLeftBehind) {
  Scratch scratch;
  RenderRun missing =
      render(scratch, "--video v.mp4 --to 1 --music '" SHOW_MUSIC_PATH "' " + small, "PATH=/nonexistent");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.error.find("ffmpeg is not installed"), std::string::npos) << missing.error;
  // An ffmpeg that refuses its work at once.
  fs::create_directories(scratch.path / "bin");
  std::string fake = scratch.file("bin/ffmpeg");
  std::ofstream(fake) << "#!/bin/sh\necho 'Unknown encoder libx264' >&2\nexit 1\n";
  fs::permissions(fake, fs::perms::owner_all);
  RenderRun failing = render(scratch, "--video v.mp4 --to 1 --music '" SHOW_MUSIC_PATH "' " + small,
                             "PATH='" + scratch.file("bin") + ":/usr/bin:/bin'");
  EXPECT_EQ(failing.exitCode, 1);
  EXPECT_NE(failing.error.find("ffmpeg failed (exit code 1): Unknown encoder libx264"), std::string::npos)
      << failing.error;
  EXPECT_FALSE(fs::exists(scratch.file("v.mp4")));
  EXPECT_FALSE(fs::exists(scratch.file("v.mp4.tmp")));
  EXPECT_FALSE(fs::exists(scratch.file("v.partial.mp4")));
}

}  // namespace
