// render_options.h — what a show-render command asks for, parsed from its command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/show_render/test_pattern_node.h"

enum class RenderMode {
  stills,        // --beat B or --beats A:B:STEP: each picture after its own settle run
  range,         // --video and/or --fps ... --out DIR: consecutive frames at the frame rate
  contactSheet,  // one thumbnail per scene node, taken mid-node
};

struct RenderOptions {
  RenderMode mode = RenderMode::stills;
  std::vector<double> beats;  // the stills, in order
  bool beatSequence = false;  // --beats: out is a directory of numbered pictures
  std::string out;            // PNG file of a still or of the contact sheet, or a directory
  std::string video;          // the range as an MP4 file; empty: none
  double fps = 30;            // frame rate of a range, and the step of every settle run
  double from = 0;            // first beat of a range
  double to = -1;             // end of a range; negative: the end of the show
  bool sliced = false;        // --frames A:B was given
  int64_t sliceFirst = 0;     // frames sliceFirst .. sliceEnd - 1 of the range
  int64_t sliceEnd = 0;
  std::string showFile;   // --show: a show text compiled at run time; empty: the built-in show
  std::string imagesDir;  // its title cards; empty: beside the show text
  int width = 1280, height = 720;
  int settleFrames = 30;            // frames rendered before a still or the first frame of a range
  std::string music = "music.ogg";  // without --music: this, or else the installed copy
  bool musicGiven = false;          // --music named the file
  std::string profileCsv;           // --profile: GPU and host times written here; empty: no profile
  bool list = false;                // print the frames and their beats; render nothing
  TestPattern testPattern = TestPattern::none;  // what every scene node draws instead
  bool defaultProbe = false;                    // no probe built; every scene lit by the default probe
  bool quiet = false;                           // no progress on standard error
  int passes = 1;                               // --repeat: times through the range in one process
  bool memoryReport = false;  // --repeat given: a memory line on standard output after each pass
  bool stats = false;         // --stats: one line of picture figures per still or frame written
  std::string statsCsv;       // and the same figures as CSV rows here; empty: no file
};

// What a render may reach: beats within ±maxRenderBeat (a week of music at 138 beats a
// minute) and at most maxRangeFrames frames in a range (over nine hours at 30 frames a
// second), so that every frame number and beat is exact in the numbers that carry them.
constexpr double maxRenderBeat = 1e6;
constexpr int64_t maxRangeFrames = 1000000;
// Frames planned for the stills of one render, settle runs included (the plan is made whole).
constexpr int64_t maxPlannedStillFrames = 10000000;

// The usage text printed for a bad command line.
extern const char* const renderUsage;

// A whole text read as a finite number; false for anything else (the tools' option values).
bool parseNumber(const std::string& text, double& value);

// Parses the arguments after the program name. On a fault returns false with the reason.
bool parseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options,
                        std::string& error);
