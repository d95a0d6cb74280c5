// command_line.cpp — the player's options, its usage text and --version.
#include "player/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "platform/platform.h"

namespace {

// One row per option; the usage lists them in this order.
struct PlayerOption {
  const char* name;
  const char* value;  // what the value stands for; null: the option takes none
  const char* help;
};

const PlayerOption playerOptions[] = {
    {"--help", nullptr, "print this help and exit"},
    {"--version", nullptr, "print the version and exit"},
};

void printUsage(std::FILE* to) {
  std::fputs(
      "usage: show [options]\n"
      "Plays the show full-screen at 1280x720 in time with its music, music.ogg from the working\n"
      "directory. Escape quits.\n"
      "options:\n",
      to);
  for (const PlayerOption& option : playerOptions) {
    char left[64];
    std::snprintf(left, sizeof left, "%s%s%s", option.name, option.value ? " " : "",
                  option.value ? option.value : "");
    std::fprintf(to, "  %-20s %s\n", left, option.help);
  }
}

[[noreturn]] void refuse(const char* argument) {
  std::fprintf(stderr, "show: unknown option '%s'\n", argument);
  printUsage(stderr);
  platformExitProcess(2);
}

}  // namespace

void readPlayerCommandLine(int argumentCount, char** arguments) {
  for (int i = 1; i < argumentCount; ++i) {
    const char* argument = arguments[i];
    if (!std::strcmp(argument, "--help")) {
      printUsage(stdout);
      platformExitProcess(0);
    } else if (!std::strcmp(argument, "--version")) {
      std::printf("show %s\n", showVersion);
      platformExitProcess(0);
    } else {
      refuse(argument);
    }
  }
}
