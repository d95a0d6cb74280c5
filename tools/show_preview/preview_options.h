// preview_options.h — what a show-preview command asks for, parsed from its command line.
#pragma once

#include <string>
#include <vector>

// The window's drawing area: the show's own size.
constexpr int previewWindowWidth = 1280, previewWindowHeight = 720;

struct PreviewOptions {
  std::string showFile;    // the show text watched; default: data/show.txt of the source tree
  std::string shadersDir;  // the shaders folder watched; default: shaders/ of the source tree
  std::string imagesDir;   // the title cards' PNG files; default: beside the text, or the build's for its own
  std::string music;       // default: music.ogg beside the show text, else in the working directory
  double beat = 0;         // where the preview starts
  bool paused = false;     // start paused
  int width = 640, height = 360;  // render size (the window is 1280 x 720)
  bool defaultProbe = false;      // no probe built: a faster start, every scene lit by the default probe
  bool help = false;              // --help: print the usage, nothing else
  bool version = false;           // --version: print the version, nothing else
};

// The usage text of --help and of a refused command line.
extern const char* const previewUsage;

// Parses the arguments after the program name against the defaults of a source tree at
// sourceDir, whose title cards the build rendered into cardDir. On a fault returns false with the reason;
// unknownOption is set for an option it does not know.
bool parsePreviewOptions(const std::vector<std::string>& arguments, const std::string& sourceDir,
                         const std::string& cardDir, PreviewOptions& options, std::string& error,
                         bool& unknownOption);
