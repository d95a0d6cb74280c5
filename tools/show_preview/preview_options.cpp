// preview_options.cpp — the command line of show-preview.
#include "tools/show_preview/preview_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "passes/show_render_size.h"

const char* const previewUsage =
    "usage: show-preview [--show FILE] [--shaders DIR] [--beat B] [--paused] [--render-size WxH]\n"
    "Plays the show in a window and follows every save of its text and shaders.\n"
    "options:\n"
    "  --show FILE         the show text (default: data/show.txt of the source tree)\n"
    "  --shaders DIR       the shaders folder (default: shaders/ of the source tree)\n"
    "  --music FILE        the music (default: music.ogg beside the text, else here)\n"
    "  --beat B            start at beat B (default 0)\n"
    "  --paused            start paused\n"
    "  --render-size WxH   render size, at most the window's 1280x720 (default 640x360)\n"
    "  --default-probe     build no probe; every scene is lit by the default probe\n"
    "  --help              print this help and exit\n"
    "  --version           print the version and exit\n"
    "keys: Space pause, Left/Right a beat (Shift: eight), Page Up/Down the node before/after,\n"
    "Home the start, L loop the node, [ and ] a loop's start and end, 1-4 render size full to 1/8,\n"
    "F5 reload, Escape quit.\n";

namespace {

bool parseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && errno != ERANGE && std::isfinite(value);
}

bool parseSide(const std::string& text, int& value) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return true;
}

}  // namespace

bool parsePreviewOptions(const std::vector<std::string>& arguments, const std::string& sourceDir,
                         PreviewOptions& options, std::string& error, bool& unknownOption) {
  unknownOption = false;
  bool musicGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--show") {
      if (!value(options.showFile)) return false;
    } else if (name == "--shaders") {
      if (!value(options.shadersDir)) return false;
    } else if (name == "--music") {
      if (!value(options.music)) return false;
      musicGiven = true;
    } else if (name == "--beat") {
      if (!value(text)) return false;
      if (!parseNumber(text, options.beat) || options.beat < 0) {
        error = "--beat takes a beat of 0 or more, not '" + text + "'";
        return false;
      }
    } else if (name == "--paused") {
      options.paused = true;
    } else if (name == "--default-probe") {
      options.defaultProbe = true;
    } else if (name == "--render-size") {
      if (!value(text)) return false;
      size_t x = text.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !parseSide(text.substr(0, x), w) || !parseSide(text.substr(x + 1), h) ||
          w < smallestRenderSide || h < smallestRenderSide || w > previewWindowWidth ||
          h > previewWindowHeight) {
        error = "--render-size takes WIDTHxHEIGHT from " + std::to_string(smallestRenderSide) + "x" +
                std::to_string(smallestRenderSide) + " to the window's 1280x720, not '" + text + "'";
        return false;
      }
      options.width = w;
      options.height = h;
    } else {
      error = name[0] == '-' ? "unknown option '" + name + "'" : "unexpected argument '" + name + "'";
      unknownOption = name[0] == '-';
      return false;
    }
  }
  if (options.showFile.empty()) options.showFile = sourceDir + "/data/show.txt";
  if (options.shadersDir.empty()) options.shadersDir = sourceDir + "/shaders";
  if (!musicGiven) {
    std::filesystem::path beside = std::filesystem::path(options.showFile).parent_path() / "music.ogg";
    std::error_code failure;
    options.music = std::filesystem::is_regular_file(beside, failure) ? beside.string() : "music.ogg";
  }
  return true;
}
