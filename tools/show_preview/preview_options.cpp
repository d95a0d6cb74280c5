// preview_options.cpp — the command line of show-preview.
#include "tools/show_preview/preview_options.h"

#include <cstdlib>
#include <filesystem>

#include "audio/music_file.h"
#include "passes/show_render_size.h"
#include "tools/show_render/render_options.h"

// Walks the arguments once from left to right, writing each option into the caller's struct as it
// is met, then fills what was not given from the source tree, the card folder and the music found
// on disk. The defaults wait until the loop is done because they build on each other: the images
// default depends on whether a show was named, and the music default on the folder of the final
// show path. A refused argument ends the parse at once with a one-line reason, and the options
// before it stay written.
const char* const previewUsage =
    "usage: show-preview [--show FILE] [--shaders DIR] [--beat B] [--paused] [--render-size WxH]\n"
    "Plays the show in a window and follows every save of its text and shaders.\n"
    "options:\n"
    "  --show FILE         the show text (default: data/show.txt of the source tree)\n"
    "  --shaders DIR       the shaders folder (default: shaders/ of the source tree)\n"
    "  --images DIR        the title cards' PNG files (default: beside the text)\n"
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

// Digits alone pass, so a sign, a space or an empty side is refused, and the cap of five digits
// (99999 at most) keeps atoi within an int. "640" gives 640; "-640" and "100000" fail and leave
// value as it was.
bool parseSide(const std::string& text, int& value) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = std::atoi(text.c_str());
  return true;
}

}  // namespace

bool parsePreviewOptions(const std::vector<std::string>& arguments, const std::string& sourceDir,
                         const std::string& cardDir, PreviewOptions& options, std::string& error,
                         bool& unknownOption) {
  // Cleared first, so that a fault such as a missing value is not taken for an unknown option.
  unknownOption = false;
  bool musicGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    // Takes the following argument and moves i past it, so the loop does not read the value as an
    // option. name still refers to the option itself, which the messages quote.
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
    } else if (name == "--images") {
      if (!value(options.imagesDir)) return false;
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
      // The first x splits the text: "640x360" gives 640 and 360, while "640x360x2" leaves
      // "360x2", which parseSide refuses. The npos test has to come first: x + 1 would wrap to 0
      // there, and a plain "640" would pass as 640 by 640.
      size_t x = text.find('x');
      int w = 0, h = 0;
      if (x == std::string::npos || !parseSide(text.substr(0, x), w) || !parseSide(text.substr(x + 1), h) ||
          w < smallestRenderSide || h < smallestRenderSide || w > previewWindowWidth ||
          h > previewWindowHeight) {
        error = "--render-size takes WIDTHxHEIGHT from " + std::to_string(smallestRenderSide) + "x" +
                std::to_string(smallestRenderSide) + " to the window's 1280x720, not '" + text + "'";
        return false;
      }
      // Stored only once both sides have passed, so a refused size leaves the earlier width and
      // height together.
      options.width = w;
      options.height = h;
    } else {
      // An empty argument has a null character at index 0, so it is reported as unexpected and not
      // as an unknown option.
      error = name[0] == '-' ? "unknown option '" + name + "'" : "unexpected argument '" + name + "'";
      unknownOption = name[0] == '-';
      return false;
    }
  }
  // A folder given with --images wins here too. For a show named by the user, an empty imagesDir
  // is left empty, which stands for the folder of the text.
  if (options.showFile.empty()) {
    options.showFile = sourceDir + "/data/show.txt";
    // The built-in show's title cards are rendered by the build, not kept beside its text.
    if (options.imagesDir.empty()) options.imagesDir = cardDir;
  }
  if (options.shadersDir.empty()) options.shadersDir = sourceDir + "/shaders";
  // The order is music.ogg beside the show, then the one in the working directory, then the
  // installed one. The middle test is negated so that a local file skips the installed path and
  // lands in the last branch, which also keeps the plain name when nothing was found. The
  // error_code overloads make a missing or unreadable path count as no file instead of throwing.
  if (!musicGiven) {
    std::filesystem::path beside = std::filesystem::path(options.showFile).parent_path() / "music.ogg";
    std::error_code failure;
    char installed[4096] = {};
    if (std::filesystem::is_regular_file(beside, failure)) {
      options.music = beside.string();
    } else if (!std::filesystem::is_regular_file("music.ogg", failure) &&
               installedMusicPath(installed, sizeof installed) &&
               std::filesystem::is_regular_file(installed, failure)) {
      // An installed preview plays the soundtrack installed with it.
      options.music = installed;
    } else {
      options.music = "music.ogg";
    }
  }
  return true;
}
