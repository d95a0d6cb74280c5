// command_line.cpp — the player's options, its usage text and --version.
#include "player/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/version.h"
#include "passes/show_render_size.h"
#include "platform/platform.h"
#include "shell/show_globals.h"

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
    {"--render-size", "WxH", "render the scenes at W x H, scaled to the window (default: by frame time)"},
    {"--stats", nullptr, "print frames, seconds, frames/s and render sizes on exit"},
};

// The caller picks the stream: standard output for --help, standard error when an argument is
// refused.
void printUsage(std::FILE* to) {
  std::fputs(
      "usage: show [options]\n"
      "Plays the show full-screen at 1280x720 in time with its music: music.ogg from the working\n"
      "directory, or the installed copy where there is none. Escape quits.\n"
      "options:\n",
      to);
  for (const PlayerOption& option : playerOptions) {
    char left[64];
    // Name and value are joined first so that both share one padded column: "--render-size WxH" is
    // 17 characters, and %-20s adds three spaces to line up the help.
    std::snprintf(left, sizeof left, "%s%s%s", option.name, option.value ? " " : "",
                  option.value ? option.value : "");
    std::fprintf(to, "  %-20s %s\n", left, option.help);
  }
}

[[noreturn]] void refuseWithUsage() {
  printUsage(stderr);
  platformExitProcess(2);
}

[[noreturn]] void refuse(const char* argument) {
  std::fprintf(stderr, "show: unknown option '%s'\n", argument);
  refuseWithUsage();
}

// A side of WxH: decimal digits only, within the sizes the pipelines can render at.
bool readSide(const char* text, size_t length, int32_t largest, int32_t& side) {
  // At most five digits keeps the sum below at 99999 or less, so it cannot overflow before the
  // range check. An empty side, as in "x360", is refused here too.
  if (length == 0 || length > 5) return false;
  side = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    side = side * 10 + (text[i] - '0');
  }
  return side >= smallestRenderSide && side <= largest;
}

// Splits at the first lowercase x: "640x360" gives a width of 3 characters and the height "360". A
// second x lands in the height and fails there as a non-digit. The sides are written straight into
// options, which is harmless on failure because the refusal ends the process.
void readRenderSize(const char* value, PlayerOptions& options) {
  const char* cross = value ? std::strchr(value, 'x') : nullptr;
  if (!cross || !readSide(value, static_cast<size_t>(cross - value), windowWidth, options.renderWidth) ||
      !readSide(cross + 1, std::strlen(cross + 1), windowHeight, options.renderHeight)) {
    std::fprintf(stderr,
                 "show: --render-size takes WIDTHxHEIGHT, each side from %d up to the window's %dx%d, not "
                 "'%s'\n",
                 smallestRenderSide, windowWidth, windowHeight, value ? value : "(nothing)");
    refuseWithUsage();
  }
}

}  // namespace

PlayerOptions readPlayerCommandLine(int argumentCount, char** arguments) {
  PlayerOptions options;
  // Arguments take effect in order: an unknown one before --help is refused, and a later
  // --render-size replaces an earlier one.
  for (int i = 1; i < argumentCount; ++i) {
    const char* argument = arguments[i];
    if (!std::strcmp(argument, "--help")) {
      printUsage(stdout);
      platformExitProcess(0);
    } else if (!std::strcmp(argument, "--version")) {
      std::printf("show %s\n", showVersion);
      platformExitProcess(0);
    } else if (!std::strcmp(argument, "--render-size")) {
      // The increment consumes the value so that the loop does not read it as an option.
      // "--render-size --stats" therefore refuses "--stats" as a size, and a missing value arrives
      // as null.
      readRenderSize(i + 1 < argumentCount ? arguments[++i] : nullptr, options);
    } else if (!std::strcmp(argument, "--stats")) {
      options.stats = true;
    } else {
      refuse(argument);
    }
  }
  return options;
}
