// show_process.h — the player executable as a child process of a test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ShowProcess {
  pid_t pid = -1;
  std::string outPath;  // standard output and standard error of the child, as files
  std::string errPath;
};

// Starts SHOW_EXECUTABLE, or `executable` when given, with the test's environment changed by
// `set` (name, value) and `unset` (names), and the given command-line arguments. Its working
// directory is `directory`, or the test's when that is empty; its output files stay in the test's.
ShowProcess startShow(const std::vector<std::pair<std::string, std::string>>& set = {},
                      const std::vector<std::string>& unset = {}, const std::string& directory = "",
                      const std::vector<std::string>& arguments = {}, const std::string& executable = "");
// The exit code once the child has ended within the timeout; nothing while it still runs.
// A child ended by a signal yields 128 + the signal number.
std::optional<int> waitForExit(ShowProcess& show, int timeoutMilliseconds);
// waitForExit, and a child still running at the timeout is stopped with stopShow.
std::optional<int> waitForExitOrStop(ShowProcess& show, int timeoutMilliseconds);
bool isRunning(ShowProcess& show);
// Kills a child that still runs and reaps it.
void stopShow(ShowProcess& show);
std::string standardOutput(const ShowProcess& show);
std::string standardError(const ShowProcess& show);
// Standard error without the line that says its frames are slow and it renders smaller: whether
// and when it comes depends on the machine. Every other line stays.
std::string errorsBesidesRenderSize(const ShowProcess& show);
// The same without the one line that says the show has no music either (the tests run the
// player where there is no music.ogg).
std::string errorsBesidesMissingMusic(const ShowProcess& show);
