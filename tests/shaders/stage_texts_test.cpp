// stage_texts_test.cpp — every assembled stage text is valid GLSL 4.30 for an independent
// compiler, and carries the library and its program's extensions where they belong.
#include "shaders/stage_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shaders/library_text.h"
#include "shaders/uniform_locations.h"
#include "tests/shaders/run_command.h"

namespace {

// Checks the assembled stage texts in two ways: by running glslangValidator on each one, and by
// comparing them with the pieces they are built from. The expected layout is the version line, the
// uniform location defines, then the library and the extensions of the text's program where it
// carries them. Tables in the tests say which text carries what by its index in stageTexts, so
// they have to follow when texts are renumbered. The suffix returned here is what tells
// glslangValidator the stage.
const char* stageSuffix(StageKind kind) {
  switch (kind) {
    case StageKind::compute:
      return "comp";
    case StageKind::vertex:
      return "vert";
    case StageKind::geometry:
      return "geom";
    case StageKind::fragment:
      return "frag";
  }
  return "?";
}

// The text without the #line markers the assembly puts before each piece.
std::string withoutLineMarkers(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the final character: for "a\nb" the second pass has
    // start 2 and end 2, takes "b" and moves start to 3, which stops the loop.
    if (end == std::string::npos) end = text.size() - 1;
    std::string line = text.substr(start, end - start + 1);
    if (line.rfind("#line ", 0) != 0) out += line;
    start = end + 1;
  }
  return out;
}

std::string extensionText(const std::string& file) {
  for (int e = 0; e < libraryExtensionCount; ++e) {
    if (file == libraryExtensions[e].file) return libraryExtensions[e].text;
  }
  // Records the failure and goes on, because a fatal assertion does not compile in a function that
  // returns a value.
  ADD_FAILURE() << "no extension " << file;
  return "";
}

TEST(StageTexts, EveryTextIsValidForGlslangAsItsStage) {
  const std::string validator = GLSLANG_VALIDATOR;
  ASSERT_EQ(validator.find("NOTFOUND"), std::string::npos)
      << "glslangValidator was not found at configure time (Debian package glslang-tools)";
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char directory[] = "/tmp/stage_texts_test.XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  for (int t = 0; t < stageTextCount; ++t) {
    SCOPED_TRACE(testing::Message() << "text " << t << " (" << stageTextBodies[t] << ")");
    std::string path =
        std::string(directory) + "/text" + std::to_string(t) + "." + stageSuffix(stageTextKinds[t]);
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before the validator opens it.
    std::ofstream(path) << stageTexts[t];
    CommandResult result = runCommand(validator + " " + path);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // rmdir below removes only an empty directory, so each file goes once it has been checked.
    std::remove(path.c_str());
  }
  rmdir(directory);
}

TEST(StageTexts, EveryTextBeginsWithTheVersionLine) {
  for (int t = 0; t < stageTextCount; ++t) {
    EXPECT_EQ(std::string(stageTexts[t]).rfind("#version 430\n", 0), 0u) << "text " << t;
  }
}

TEST(StageTexts, TheLibraryAndExtensionsFollowTheVersionLineInTheirTexts) {
  // Texts without the library: the compute or fragment texts of programs 0, 11, 16, 17, 20, 21
  // and 23 (which carries noise3 and hashInt alone), the geometry texts of programs 9, 12 and 34,
  // and the two shared vertex shaders.
  const std::set<int> withoutLibrary = {0, 16, 23, 24, 27, 28, 30, 12, 42, 1, 20};
  const int noiseOnlyText = 30;
  // Extensions by the program of the text that carries them.
  const std::map<int, int> programOfText = {{3, 2},   {5, 4},   {6, 5},   {7, 6},   {8, 7},
                                            {19, 13}, {32, 25}, {44, 35}, {46, 37}, {47, 38}};
  const std::vector<std::pair<std::string, std::set<int>>> extensionPrograms = {
      {"extensions/ext_dist_box_cheap.glsl", {2, 4, 5, 6}},
      {"extensions/ext_dist_box.glsl", {2, 4, 5, 6, 35, 38}},
      {"extensions/ext_dist_box2.glsl", {35, 37, 38}},
      {"extensions/ext_dist_cylinder_y.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_dist_cone_y.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_repeat_polar.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_mirror_octant.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_subtract_chamfer.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_union_columns.glsl", {2, 4, 5, 6, 38}},
      {"extensions/ext_repeat1_clamped.glsl", {35, 37, 38}},
      {"extensions/ext_repeat_vector.glsl", {35, 37, 38}},
      {"extensions/ext_cell_random.glsl", {7, 13, 25, 35, 37, 38}},
      {"extensions/ext_cell_random_2d.glsl", {35, 37, 38}},
  };
  // Every row names a program found in programOfText, so each file is looked up by
  // extensionText(); with the counts equal, a new extension without a row here fails.
  ASSERT_EQ(libraryExtensionCount, static_cast<int>(extensionPrograms.size()));

  int carrying = 0;
  for (int t = 0; t < stageTextCount; ++t) {
    SCOPED_TRACE(testing::Message() << "text " << t);
    const std::string text = withoutLineMarkers(stageTexts[t]);
    const bool hasLibrary = text.find("uniform vec4 tuning") != std::string::npos;
    if (withoutLibrary.count(t)) {
      EXPECT_FALSE(hasLibrary);
      EXPECT_EQ(text.find("float fbm3("), std::string::npos);
      const bool hasNoise =
          text.find("int hashInt(") != std::string::npos && text.find("float noise3(") != std::string::npos;
      // Equality checks both directions: text 30 must hold both noise functions, and the other ten
      // must not hold the pair.
      EXPECT_EQ(hasNoise, t == noiseOnlyText);
      continue;
    }
    ++carrying;
    // The head is compared character by character, so extensions are appended in the table's row
    // order. Text 8 belongs to program 7 and expects ext_cell_random.glsl alone; text 46, of
    // program 37, expects five, from ext_dist_box2.glsl to ext_cell_random_2d.glsl.
    std::string expectedHead = "#version 430\n" + std::string(uniformLocationText) + libraryText;
    auto program = programOfText.find(t);
    for (const auto& [file, programs] : extensionPrograms) {
      if (program != programOfText.end() && programs.count(program->second))
        expectedHead += extensionText(file);
    }
    // Has to be fatal: substr below throws when the text is shorter than the expected head.
    ASSERT_EQ(text.compare(0, expectedHead.size(), expectedHead), 0);
    // Nothing of another program's extensions comes after the head.
    const std::string rest = text.substr(expectedHead.size());
    for (int e = 0; e < libraryExtensionCount; ++e) {
      EXPECT_EQ(rest.find(libraryExtensions[e].text), std::string::npos) << libraryExtensions[e].file;
    }
  }
  // With the eleven texts of withoutLibrary this makes 49; a text added to the build fails here or
  // above until the tables know it.
  EXPECT_EQ(carrying, 38);
}

TEST(StageTexts, EveryTextDefinesTheHostsUniformLocationsRightAfterTheVersionLine) {
  const struct {
    const char* macro;
    int location;
  } cases[] = {
      {"TIME_LOCATION", timeLocation},
      {"CAMERA_POSITION_LOCATION", cameraPositionLocation},
      {"RAY_FIELD_OF_VIEW_LOCATION", rayFieldOfViewLocation},
      {"PARTICLE_STATE_SIZE_LOCATION", particleStateSizeLocation},
      {"TUNING_LOCATION", tuningLocation},
      {"PIXEL_SIZE_LOCATION", pixelSizeLocation},
      {"CAPTURE_SWITCH_LOCATION", captureSwitchLocation},
      {"FRAME_INDEX_LOCATION", frameIndexLocation},
      {"PASS_INDEX_LOCATION", passIndexLocation},
      {"SAMPLER_LOCATION", samplerLocation},
  };
  const std::string defines = uniformLocationText;
  for (const auto& c : cases) {
    // The closing newline keeps a location of 1 from matching a define whose number merely begins
    // with 1, such as 12.
    const std::string line = std::string("#define ") + c.macro + " " + std::to_string(c.location) + "\n";
    EXPECT_NE(defines.find(line), std::string::npos) << line;
  }
  for (int t = 0; t < stageTextCount; ++t) {
    // Reads the raw text, so even a #line marker between the version line and the defines would
    // fail.
    EXPECT_EQ(std::string(stageTexts[t]).rfind("#version 430\n" + defines, 0), 0u) << "text " << t;
  }
}

TEST(StageTexts, TheSharedVertexShadersAreWritten) {
  EXPECT_TRUE(stageTextWritten[1]);
  EXPECT_STREQ(stageTextBodies[1], "vertex/full_screen.vert.glsl");
  EXPECT_EQ(stageTextKinds[1], StageKind::vertex);
  EXPECT_TRUE(stageTextWritten[20]);
  EXPECT_STREQ(stageTextBodies[20], "vertex/quad.vert.glsl");
  EXPECT_EQ(stageTextKinds[20], StageKind::vertex);
  for (int t = 0; t < stageTextCount; ++t) {
    EXPECT_EQ(stageTextWritten[t], std::string(stageTextBodies[t]) != "pending") << "text " << t;
  }
}

// The player ships with every program written: a text marked pending again fails here, named by
// its row of the manifest and by its text number as built.
TEST(StageTexts, NoTextIsMarkedPending) {
  for (int t = 0; t < stageTextCount; ++t) {
    EXPECT_TRUE(stageTextWritten[t]) << "text " << t << " is built from the do-nothing body "
                                     << stageTextBodies[t];
  }
  std::ifstream manifest(STAGE_MANIFEST);
  ASSERT_TRUE(manifest) << STAGE_MANIFEST;
  std::string line;
  int textRows = 0;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string kind, number, stage, program, library, body;
    words >> kind >> number >> stage >> program >> library >> body;
    if (kind != "text") continue;
    ++textRows;
    EXPECT_NE(body, "pending") << "manifest row: " << line;
  }
  // Ties the manifest read at run time to the texts built in, so a manifest without text rows
  // cannot pass merely by having none marked pending.
  EXPECT_EQ(textRows, stageTextCount);
}

}  // namespace
