// stage_manifest_test.cpp — the stage-text packer turns the manifest into sources and stops on
// a faulty manifest with the line and what is wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/shaders/run_command.h"

namespace {

// A file that cannot be opened comes back as an empty string, not as an error, so a search in the
// result simply finds nothing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// CMake wraps long messages; this is the output with the line breaks taken out.
std::string unwrapped(const std::string& text) {
  std::string output;
  for (size_t i = 0; i < text.size(); ++i) {
    // A break and the indentation after it become one space, so "is not\n  a program name" reads
    // "is not a program name" and a message can be searched for whole.
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      output += ' ';
    } else {
      output += text[i];
    }
  }
  return output;
}

// Everything a pack run can leave in its scratch folder. A new output of the packer has to be
// added here, because rmdir removes only empty folders.
const char* const packedFiles[] = {"manifest.txt", "locations.h", "stage_texts.cpp", "library_text.cpp",
                                   "shaders/program_ids.h"};

// Files go first, then the subfolder, then its parent. Results are ignored, since a run that
// stopped early, or one without its own locations, has not written every file.
void removePacked(const std::string& dir) {
  for (const char* file : packedFiles) std::remove((dir + "/" + file).c_str());
  rmdir((dir + "/shaders").c_str());
  rmdir(dir.c_str());
}

// Packs manifest (written to a scratch folder) against the real shader sources, with the real
// uniform locations unless others are given.
CommandResult pack(const std::string& manifest, std::string* outputDir = nullptr,
                   const std::string* uniformLocations = nullptr) {
  // mkdtemp writes the unique name over the X's, so this has to be a writable array.
  char directory[] = "/tmp/stage_manifest_test.XXXXXX";
  // The exit code -1 also satisfies a test that expects a failure; there the check of the message
  // tells the two apart.
  if (!mkdtemp(directory)) return {-1, "no scratch folder"};
  const std::string dir = directory;
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
  // manifest before the command reads it.
  std::ofstream(dir + "/manifest.txt") << manifest;
  std::string command = std::string(CMAKE_COMMAND) + " -DSOURCE_DIR=" + SHADER_SOURCE_DIR +
                        " -DMANIFEST=" + dir + "/manifest.txt -DOUTPUT_DIR=" + dir;
  if (uniformLocations) {
    std::ofstream(dir + "/locations.h") << *uniformLocations;
    command += " -DUNIFORM_LOCATIONS=" + dir + "/locations.h";
  }
  // CMake takes the -D definitions for a script only when they stand before -P, so the script
  // comes last.
  CommandResult result = runCommand(command + " -P " + STAGE_PACKER);
  // A caller that passes outputDir gets the folder with its files and must call removePacked once
  // it has read them. Otherwise only the exit code and the printed output outlive the call.
  if (outputDir) {
    *outputDir = dir;
  } else {
    removePacked(dir);
  }
  return result;
}

TEST(StageManifest, TheRealManifestPacksIntoBothSources) {
  std::string dir;
  CommandResult result = pack(readFile(STAGE_MANIFEST), &dir);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string stageTexts = readFile(dir + "/stage_texts.cpp");
  EXPECT_NE(stageTexts.find("const char* const stageTexts[stageTextCount]"), std::string::npos);
  // Texts count from 0, so text48 is the last of 49.
  EXPECT_NE(stageTexts.find("const char text48[]"), std::string::npos);
  EXPECT_NE(readFile(dir + "/library_text.cpp").find("libraryExtensionCount = 13;"), std::string::npos);
  const std::string programIds = readFile(dir + "/shaders/program_ids.h");
  EXPECT_NE(programIds.find("  programCopy = 16,  // plain copy\n"), std::string::npos) << programIds;
  EXPECT_NE(programIds.find("programIdCount = 40;"), std::string::npos) << programIds;
  removePacked(dir);
}

TEST(StageManifest, TheUniformLocationsBecomeDefinesInEveryText) {
  const std::string locations =
      "// locations\n#pragma once\nconstexpr int timeLocation = 0;  // time\n"
      "constexpr int pixelSizeLocation = 1000;\n";
  std::string dir;
  CommandResult result = pack(readFile(STAGE_MANIFEST), &dir, &locations);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string texts = readFile(dir + "/stage_texts.cpp");
  // Names change from camel case to upper case with underscores, pixelSizeLocation to
  // PIXEL_SIZE_LOCATION. The defines follow #version, which GLSL wants first, and #line restarts
  // the numbering so that they do not shift the lines of the text after them.
  const std::string head =
      "#version 430\n#define TIME_LOCATION 0\n#define PIXEL_SIZE_LOCATION 1000\n#line 1 0\n";
  // The first and the last text stand for the whole table.
  EXPECT_NE(texts.find("text0[] = R\"glsl(" + head), std::string::npos) << texts.substr(0, 600);
  EXPECT_NE(texts.find("text48[] = R\"glsl(" + head), std::string::npos);
  removePacked(dir);
}

TEST(StageManifest, AUniformLocationOfAnotherFormStopsThePacker) {
  // A form the packer does not read would leave GLSL without the location.
  for (const std::string line : {"constexpr int pixelSizeLocation = 0x3e8;",
                                 "constexpr float scaleLocation = 2;", "constexpr int pixelSize = 1000;"}) {
    SCOPED_TRACE(line);
    // The sound first line leaves the second as the only cause to stop: a hexadecimal number, a
    // float type or a name without the Location ending.
    const std::string locations = "constexpr int timeLocation = 0;\n" + line + "\n";
    CommandResult result = pack(readFile(STAGE_MANIFEST), nullptr, &locations);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(unwrapped(result.output).find("is not 'constexpr int <name>Location = <number>;'"),
              std::string::npos)
        << result.output;
  }
}

// The manifest with the one line that starts with prefix replaced by line (or removed when line
// is empty). Whole lines are replaced so the faults hold while program bodies land.
std::string withLine(const std::string& text, const std::string& prefix, const std::string& line) {
  // The leading break ties the prefix to the start of a line, so the manifest's very first line
  // cannot be matched. The padding in a prefix counts too: "text   2 " does not match "text  20".
  size_t at = text.rfind("\n" + prefix);
  // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
  // and the text goes back unchanged.
  EXPECT_NE(at, std::string::npos) << "the manifest has no line starting '" << prefix << "'";
  if (at == std::string::npos) return text;
  size_t end = text.find('\n', at + 1);
  if (end == std::string::npos) end = text.size();
  // Both breaks around the old line are kept. An empty replacement therefore leaves a blank line,
  // and the lines below keep their numbers.
  return text.substr(0, at + 1) + line + text.substr(end);
}

TEST(StageManifest, AFaultyManifestStopsWithItsLineAndReason) {
  const std::string manifest = readFile(STAGE_MANIFEST);
  // Stops here when the manifest could not be read, instead of failing once for each fault below.
  ASSERT_FALSE(manifest.empty());
  // Each entry spoils one line of the real manifest and names the message it must cause. Dropping
  // text 48, for example, leaves 48 texts where the table uses 49.
  struct Fault {
    const char* linePrefix;
    const char* line;
    const char* message;
  } faults[] = {
      {"text   2 ", "text   2  fragmnt  1        full     pending", "unknown stage 'fragmnt'"},
      {"text  10 ", "text  11  fragment  8        full     pending",
       "text 11 is out of order: text 10 comes next"},
      {"text   3 ", "text   3  compute   2        full     nosuch.comp.glsl",
       "nosuch.comp.glsl does not exist"},
      {"text   2 ", "text   2  fragment  1        full     vertex/quad.vert.glsl",
       "ends in .frag.glsl, not vertex/quad.vert.glsl"},
      {"text   8 ", "text   8  fragment  40       full     pending", "'40' is not a program index 0-39"},
      {"text   4 ", "text   4  compute   3        most     pending", "unknown library 'most'"},
      {"extension  extensions/ext_dist_box_cheap.glsl",
       "extension extensions/ext_dist_box_cheap.glsl 2 4 5 6 16",
       "extension extensions/ext_dist_box_cheap.glsl is listed for program 16, which has no text with the "
       "full "
       "library"},
      {"family  mesh/mesh_shape.glsl", "family  mesh/nosuch.glsl  2 6", "mesh/nosuch.glsl does not exist"},
      {"family  mesh/mesh_shape.glsl", "family  mesh/mesh_cells.glsl  2 6",
       "family piece mesh/mesh_cells.glsl is listed twice"},
      {"family  mesh/mesh_shape.glsl", "family  mesh/mesh_shape.glsl",
       "family piece mesh/mesh_shape.glsl lists no programs"},
      {"text  48 ", "", "48 texts listed, the stage table uses 49"},
      {"program   3 ", "program   4  programCounterTest  atomic counter test",
       "program 4 is out of order: program 3 comes next"},
      {"program   4 ", "program   4  programCopy  mesh triangles", "program name programCopy is used twice"},
      {"program   5 ", "program   5  meshVertices  mesh vertices", "'meshVertices' is not a program name"},
      {"program   6 ", "program   6  programMeshField", "program 6 says nothing of its role"},
      {"program  39 ", "", "39 programs listed, the program table has 40"},
      {"library  noise ", "library  noise  library/lib_hash.glsl;", "';' is not allowed"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.message);
    CommandResult result = pack(withLine(manifest, fault.linePrefix, fault.line));
    EXPECT_NE(result.exitCode, 0);
    const std::string output = unwrapped(result.output);
    // The search runs on the unwrapped output, while a failure prints the original with its line
    // breaks.
    EXPECT_NE(output.find(fault.message), std::string::npos) << result.output;
    EXPECT_NE(output.find("manifest.txt"), std::string::npos) << result.output;
  }
}

}  // namespace
