// preview_logic_test.cpp — the preview's keys on the timeline, its command line, and the stage
// texts it assembles from the shaders on disk against the ones the build embedded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shaders/stage_texts.h"
#include "tools/show_preview/preview_options.h"
#include "tools/show_preview/preview_timeline.h"
#include "tools/show_preview/shader_sources.h"

namespace {

// Two scene nodes, 0-8 and 8-16, and the end at 16.
Timeline twoNodes() {
  Timeline timeline;
  // The nodes meet at 8 and a beat there counts as the second node's, so page down from 8 goes to
  // 16, not to 8 again.
  timeline.scenes = {{1, "computemesh", 0, 8}, {2, "raymarch", 8, 16}};
  timeline.end = 16;
  return timeline;
}

// Each row gives a key, its modifiers and the beat it is pressed at. Plain arrows step one beat
// and shifted ones eight, so 3.5 becomes 4.5 or 11.5. Results are held to 0-16: shift and right at
// 12 would give 20 and stops at 16.
TEST(PreviewKeys, EachKeyMovesToItsBeatOnTheTimeline) {
  struct Case {
    uint32_t key;
    uint32_t modifiers;
    // The beat on screen when the key goes down.
    double at;
    PreviewAction action;
    double beat;  // seek only
  } cases[] = {
      {platformKeyRight, 0, 3.5, PreviewAction::seek, 4.5},
      {platformKeyLeft, 0, 3.5, PreviewAction::seek, 2.5},
      {platformKeyRight, platformModifierShift, 3.5, PreviewAction::seek, 11.5},
      {platformKeyLeft, platformModifierShift, 10, PreviewAction::seek, 2},
      {platformKeyLeft, 0, 0.5, PreviewAction::seek, 0},                       // never before the start
      {platformKeyRight, platformModifierShift, 12, PreviewAction::seek, 16},  // nor past the end
      {platformKeyPageDown, 0, 3, PreviewAction::seek, 8},
      {platformKeyPageDown, 0, 8, PreviewAction::seek, 16},  // the last: the end
      {platformKeyPageUp, 0, 11, PreviewAction::seek, 8},    // the node's own start
      {platformKeyPageUp, 0, 8.1, PreviewAction::seek, 0},   // just past it: the one before
      {platformKeyHome, 0, 12, PreviewAction::seek, 0},
      {platformKeySpace, 0, 5, PreviewAction::togglePause, 0},
      {platformKeyF5, 0, 5, PreviewAction::reload, 0},
      {platformKeyEscape, 0, 5, PreviewAction::quit, 0},
      {platformKeyOther, 0, 5, PreviewAction::none, 0},
  };
  for (const Case& c : cases) {
    // A fresh timeline for each row, because commandForKey can change the one it is given (the
    // loop keys do), and a row must not depend on those before it.
    Timeline timeline = twoNodes();
    PreviewCommand command = commandForKey(timeline, c.key, c.modifiers, c.at);
    EXPECT_EQ(command.action, c.action) << "key " << c.key << " at " << c.at;
    // The other actions carry no beat to check; the 0 in their rows only fills the column.
    if (c.action == PreviewAction::seek) {
      EXPECT_DOUBLE_EQ(command.beat, c.beat) << "key " << c.key << " at " << c.at;
    }
  }
}

TEST(PreviewKeys, TheDigitsOneToFourDivideTheRenderSizeByOneToEight) {
  Timeline timeline = twoNodes();
  const uint32_t keys[] = {platformKey1, platformKey2, platformKey3, platformKey4};
  const int divisors[] = {1, 2, 4, 8};
  // Keys and divisors pair by index and the divisor doubles each time, so digit 3 gives 4 and
  // digit 4 gives 8, not the digit itself.
  for (int i = 0; i < 4; ++i) {
    PreviewCommand command = commandForKey(timeline, keys[i], 0, 0);
    EXPECT_EQ(command.action, PreviewAction::renderSize);
    EXPECT_EQ(command.divisor, divisors[i]);
  }
}

// One timeline runs through the whole test, so the order of the key presses matters: each step
// starts from the loop state the last one left.
TEST(PreviewKeys, LLoopsTheNodeAndAgainEndsTheLoopAndTheBracketsSetItsEnds) {
  Timeline timeline = twoNodes();
  // The returned command is ignored here, since the loop is kept in the timeline itself. Beat 10
  // lies in the second node, hence the loop 8-16.
  commandForKey(timeline, platformKeyL, 0, 10);
  ASSERT_TRUE(timeline.looping);
  EXPECT_EQ(timeline.loopStart, 8);
  EXPECT_EQ(timeline.loopEnd, 16);
  EXPECT_DOUBLE_EQ(wrapBeat(timeline, 16.5), 8.5);  // playing on goes round
  EXPECT_DOUBLE_EQ(wrapBeat(timeline, 12), 12);
  commandForKey(timeline, platformKeyL, 0, 10);
  EXPECT_FALSE(timeline.looping);
  EXPECT_DOUBLE_EQ(wrapBeat(timeline, 17), 16);  // without a loop the show's end holds

  commandForKey(timeline, platformKeyLeftBracket, 0, 2);
  EXPECT_FALSE(timeline.looping) << "a start alone is no loop yet";
  // The end bracket completes the loop with the start set at beat 2, giving a loop three beats
  // long.
  commandForKey(timeline, platformKeyRightBracket, 0, 5);
  ASSERT_TRUE(timeline.looping);
  EXPECT_EQ(timeline.loopStart, 2);
  EXPECT_EQ(timeline.loopEnd, 5);
  EXPECT_DOUBLE_EQ(wrapBeat(timeline, 5.25), 2.25);
  // Beat 9 needs two rounds of the three-beat loop: 9 to 6, still past the end at 5, then 6 to 3.
  EXPECT_DOUBLE_EQ(wrapBeat(timeline, 9), 3);  // a long frame goes round as often as it needs
}

TEST(PreviewOptionsTest, DefaultsComeFromTheSourceTreeAndBadValuesAreNamed) {
  PreviewOptions options;
  std::string error;
  bool unknown = false;
  // With no arguments, the show and shader paths are built on the first folder given and the
  // images come from the second.
  ASSERT_TRUE(parsePreviewOptions({}, "/src", "/cards", options, error, unknown)) << error;
  EXPECT_EQ(options.showFile, "/src/data/show.txt");
  EXPECT_EQ(options.shadersDir, "/src/shaders");
  EXPECT_EQ(options.imagesDir, "/cards");
  EXPECT_EQ(options.music, "music.ogg");
  EXPECT_EQ(options.width, 640);
  EXPECT_EQ(options.height, 360);
  EXPECT_FALSE(options.paused);

  // A new object, so that nothing parsed above can pass for a value given here.
  PreviewOptions given;
  ASSERT_TRUE(
      parsePreviewOptions({"--show", "a.txt", "--beat", "12.5", "--paused", "--render-size", "320x180"},
                          "/src", "/cards", given, error, unknown));
  EXPECT_EQ(given.showFile, "a.txt");
  EXPECT_EQ(given.imagesDir, "") << "another show's cards are beside it";
  EXPECT_EQ(given.beat, 12.5);
  EXPECT_TRUE(given.paused);
  EXPECT_EQ(given.width, 320);

  struct Refusal {
    std::vector<std::string> arguments;
    // Only the beginning of the expected message; a row may leave off its tail, as the 4x4 one
    // does.
    const char* error;
    // True only for an option the parser does not know, false for a known one with a missing or
    // bad value.
    bool unknown;
  } refusals[] = {
      {{"--render-size", "2000x100"},
       "--render-size takes WIDTHxHEIGHT from 8x8 to the window's 1280x720",
       false},
      {{"--render-size", "4x4"}, "--render-size takes WIDTHxHEIGHT from 8x8", false},
      {{"--beat", "-1"}, "--beat takes a beat of 0 or more, not '-1'", false},
      {{"--beat", "x"}, "--beat takes a beat of 0 or more, not 'x'", false},
      {{"--show"}, "--show needs a value", false},
      {{"--loud"}, "unknown option '--loud'", true},
  };
  for (const Refusal& r : refusals) {
    PreviewOptions refused;
    EXPECT_FALSE(parsePreviewOptions(r.arguments, "/src", "/cards", refused, error, unknown));
    // Searching backwards from position 0 can match only at the start, so this compares a prefix.
    // The error string is shared by all rows, so a refusal that left it unwritten would show the
    // previous row's text.
    EXPECT_EQ(error.rfind(r.error, 0), 0u) << error;
    EXPECT_EQ(unknown, r.unknown);
  }
}

// The manifest read in C++ must put every text together exactly as the build's packer did, or a
// reload would compile something else than the player runs.
TEST(ShaderSourcesTest, EveryTextAssembledFromDiskEqualsTheEmbeddedOne) {
  ShaderSources sources;
  std::string error;
  ASSERT_TRUE(readShaderSources(SHOW_SHADERS_DIR, sources, error)) << error;
  // The text number indexes both the manifest's rows and the embedded table, so the two must be
  // numbered alike.
  for (int text = 0; text < stageTextCount; ++text) {
    std::string assembled;
    ASSERT_TRUE(assembleStageText(sources, text, assembled, error)) << error;
    EXPECT_EQ(assembled, stageTexts[text]) << "text " << text;
  }
}

TEST(ShaderSourcesTest, AChangedFileReachesExactlyTheProgramsWhoseTextsHoldIt) {
  ShaderSources sources;
  std::string error;
  ASSERT_TRUE(readShaderSources(SHOW_SHADERS_DIR, sources, error)) << error;
  struct Case {
    std::string file;
    // Compared as a whole vector, so the numbers must come in ascending order with no repeats,
    // even where a program is reached through several texts.
    std::vector<int> programs;
  } cases[] = {
      {"mesh/mesh_shape.glsl", {2, 6}},                   // a family piece
      {"mesh/mesh_surface.frag.glsl", {10}},              // a body
      {"particles/particle_sprites.geom.glsl", {9, 12}},  // a shared text
      {"extensions/ext_dist_box2.glsl", {35, 37, 38}},    // an extension
      {"no/such/file.glsl", {}},
  };
  for (const Case& c : cases) {
    // A file that no text holds gives an empty list, not an error.
    EXPECT_EQ(programsHolding(sources, {c.file}), c.programs) << c.file;
  }
  // The full library and the noise library both hold the hash: program 23's text has the
  // noise library only, and still counts.
  std::vector<int> hashed = programsHolding(sources, {"library/lib_hash.glsl"});
  EXPECT_NE(std::find(hashed.begin(), hashed.end(), 23), hashed.end());
  // A lower bound, not an exact list, so a few programs gaining or losing the hash need no change
  // here.
  EXPECT_GT(hashed.size(), 30u);
}

TEST(ShaderSourcesTest, AFaultyManifestIsRefusedWithItsLine) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  std::string folder = testing::TempDir() + "/manifest_" + std::to_string(::getpid());
  std::string command = "mkdir -p '" + folder +
                        "' && printf 'library full a.glsl\\n\\ntext 0 compute 0 full\\n' > '" + folder +
                        "/stage_manifest.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ShaderSources sources;
  std::string error;
  EXPECT_FALSE(readShaderSources(folder, sources, error));
  EXPECT_EQ(error, "stage_manifest.txt:3: a text row has number, stage, program, library and body");
  // A folder that does not exist must fail with a message of its own, replacing the one left in
  // error by the call above.
  EXPECT_FALSE(readShaderSources(folder + "/missing", sources, error));
  EXPECT_NE(error.find("stage_manifest.txt cannot be read"), std::string::npos) << error;
}

}  // namespace
