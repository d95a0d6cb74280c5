// run_command.h — a shell command run from a test, with its exit code and what it printed.
#pragma once

#include <string>

struct CommandResult {
  int exitCode;        // -1 when it could not be run or did not exit normally
  std::string output;  // standard output and standard error together
};

CommandResult runCommand(const std::string& command);
