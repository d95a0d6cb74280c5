// command_line_test.cpp — every executable answers --help with its usage, one line per option,
// and --version with its name and the release, and refuses an unknown option.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/version.h"
#include "tests/tools/test_files.h"

namespace {

struct Executable {
  const char* name;
  const char* path;
};

const Executable executables[] = {
    {"show", SHOW_PATH},   {"show-render", SHOW_RENDER_PATH}, {"show-preview", SHOW_PREVIEW_PATH},
    {"showc", SHOWC_PATH}, {"showdump", SHOWDUMP_PATH},
};

struct ToolRun {
  int exitCode = -1;  // -1: it did not exit (a signal, or the time limit)
  std::string out, error;
};

std::string readWhole(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Without a display, so that a player which went on to open its window would fail at once
// instead of showing one.
ToolRun run(const Executable& executable, const std::string& arguments) {
  ScratchDir dir("command_line");
  std::string command = "cd '" + dir.path.string() + "' && env -u DISPLAY timeout 60 '" + executable.path +
                        "' " + arguments + " >out.txt 2>err.txt";
  int status = std::system(command.c_str());
  ToolRun result;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 124) result.exitCode = WEXITSTATUS(status);
  result.out = readWhole(dir.file("out.txt"));
  result.error = readWhole(dir.file("err.txt"));
  return result;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The options an usage lists: the first word of each line indented by two spaces.
std::vector<std::string> listedOptions(const std::string& usage) {
  std::vector<std::string> options;
  for (const std::string& line : linesOf(usage)) {
    if (line.rfind("  -", 0) != 0) continue;
    options.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return options;
}

}  // namespace

TEST(CommandLine, EveryExecutableAnswersHelpWithItsUsageOneLinePerOption) {
  for (const Executable& executable : executables) {
    SCOPED_TRACE(executable.name);
    ToolRun help = run(executable, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.error, "");
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + executable.name + " ", 0), 0u) << help.out;
    for (const std::string& line : linesOf(help.out)) {
      // An option's line starts with two spaces; a third would be the rest of the one before.
      EXPECT_NE(line.rfind("   ", 0), 0u) << "a continued option line: '" << line << "'";
      EXPECT_LE(line.size(), 104u) << line;
    }
    std::vector<std::string> options = listedOptions(help.out);
    EXPECT_NE(std::find(options.begin(), options.end(), "--help"), options.end()) << help.out;
    EXPECT_NE(std::find(options.begin(), options.end(), "--version"), options.end()) << help.out;
  }
}

TEST(CommandLine, EveryOptionTheHelpListsIsOneTheExecutableKnows) {
  for (const Executable& executable : executables) {
    for (const std::string& option : listedOptions(run(executable, "--help").out)) {
      SCOPED_TRACE(std::string(executable.name) + " " + option);
      ToolRun alone = run(executable, option);
      EXPECT_NE(alone.exitCode, -1);
      EXPECT_EQ(alone.error.find("unknown option"), std::string::npos) << alone.error;
    }
  }
}

TEST(CommandLine, EveryExecutableAnswersVersionWithItsNameAndTheRelease) {
  for (const Executable& executable : executables) {
    SCOPED_TRACE(executable.name);
    ToolRun version = run(executable, "--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(executable.name) + " " + showVersion + "\n");
    EXPECT_EQ(version.error, "");
  }
}

TEST(CommandLine, AnUnknownOptionIsNamedAndRefusedWithTheUsageAndExitCode2) {
  for (const Executable& executable : executables) {
    SCOPED_TRACE(executable.name);
    ToolRun refused = run(executable, "--frobnicate");
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.error.find(std::string(executable.name) + ": unknown option '--frobnicate'"),
              std::string::npos)
        << refused.error;
    EXPECT_NE(refused.error.find(std::string("usage: ") + executable.name + " "), std::string::npos)
        << refused.error;
  }
}
