// show_process.cpp — starting, waiting for and stopping the player executable in tests.
#include "tests/player/show_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Runs the player as a forked child whose output goes to two files, and follows it through the pid
// in ShowProcess. A positive pid stands for a child not yet reaped. Whichever function reaps it
// sets the pid to -1, so later calls return at once instead of waiting on or killing a number the
// system may have given to another process. Reading and filtering the output needs only the files,
// so it works after the child has ended.
int runningCount = 0;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ShowProcess startShow(const std::vector<std::pair<std::string, std::string>>& set,
                      const std::vector<std::string>& unset, const std::string& directory,
                      const std::vector<std::string>& arguments, const std::string& executable) {
  ShowProcess show;
  const std::string program = executable.empty() ? SHOW_EXECUTABLE : executable;
  char here[4096];
  // The pid and a count of starts keep names apart between and within test processes: the first
  // start in process 4321 writes show_4321_0.out and show_4321_0.err.
  std::string base = std::string(getcwd(here, sizeof here) ? here : ".") + "/show_" +
                     std::to_string(getpid()) + "_" + std::to_string(runningCount++);
  show.outPath = base + ".out";
  show.errPath = base + ".err";
  // The pointers borrow from program and arguments, which outlive the execv call; execv needs the
  // closing null.
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  // The child leaves by _exit, so it neither flushes stdio buffers copied from the test nor runs
  // its exit handlers. Codes 125, 126 and 127 tell a failed chdir, output file or execv apart.
  if (pid == 0) {
    for (const auto& [name, value] : set) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset) unsetenv(name.c_str());
    int out = open(show.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(show.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) _exit(126);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(125);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // A failed fork stores -1, which the other functions take as no child.
  show.pid = pid;
  return show;
}

std::optional<int> waitForExit(ShowProcess& show, int timeoutMilliseconds) {
  if (show.pid <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  for (;;) {
    int status = 0;
    // Polled before the deadline is checked, so a timeout of 0 still looks once.
    pid_t done = waitpid(show.pid, &status, WNOHANG);
    if (done == show.pid) {
      show.pid = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> waitForExitOrStop(ShowProcess& show, int timeoutMilliseconds) {
  std::optional<int> code = waitForExit(show, timeoutMilliseconds);
  if (!code) stopShow(show);
  return code;
}

// Reaping an ended child here drops its status, so a later waitForExit returns nothing.
bool isRunning(ShowProcess& show) {
  if (show.pid <= 0) return false;
  int status = 0;
  if (waitpid(show.pid, &status, WNOHANG) == 0) return true;
  show.pid = -1;
  return false;
}

void stopShow(ShowProcess& show) {
  if (show.pid <= 0) return;
  kill(show.pid, SIGKILL);
  int status = 0;
  waitpid(show.pid, &status, 0);
  show.pid = -1;
}

std::string standardOutput(const ShowProcess& show) { return readFile(show.outPath); }
std::string standardError(const ShowProcess& show) { return readFile(show.errPath); }

namespace {

// The lines of text that hold none of the notices.
std::string linesBesides(const std::string& text, std::initializer_list<const char*> notices) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Each line keeps its newline, and a last line without one still counts.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    bool left = false;
    for (const char* notice : notices) left = left || line.find(notice) != std::string::npos;
    if (!left) kept += line;
    start = end;
  }
  return kept;
}

const char* const renderSizeNotice = "show: frames take longer than 1/10 s";
// Names the renderer, so it is matched from the middle of the line.
const char* const softwareProbeNotice =
    " is a software renderer: the environment probes are filtered with a sixteenth of their samples";

}  // namespace

std::string errorsBesidesRenderSize(const ShowProcess& show) {
  return linesBesides(standardError(show), {renderSizeNotice, softwareProbeNotice});
}

std::string errorsBesidesMissingMusic(const ShowProcess& show) {
  return linesBesides(standardError(show), {renderSizeNotice, softwareProbeNotice, "show: no music: "});
}
