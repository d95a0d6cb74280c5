// render_profile.h — --profile: GPU time of the whole frame, of every pass position and of the
// named pieces scenes mark (the mesh extraction's dispatches) from timer queries, and host time
// of the frame's dispatch, as a table and as CSV; with each frame, two reference draws at the
// render size that the scene chain's figures are measured against.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PassTime {
  std::string pass;  // "scene/3": the pipeline and the pass position; or a piece, "mesh/vertices"
  double gpuMilliseconds = 0;
  double hostMilliseconds = 0;
};

struct FrameTime {
  int64_t frame = 0;
  double beat = 0;
  double gpuMilliseconds = 0;   // the whole frame
  double hostMilliseconds = 0;  // the dispatch on the host
  std::vector<PassTime> passes;
};

// A pass being timed: GL_TIME_ELAPSED at the outer level; a pass that begins inside another
// (elapsed-time queries cannot nest) is timed with two timestamps instead.
struct PassQuery {
  std::string pass;
  GLuint elapsed = 0;
  GLuint stamps[2] = {};
  std::chrono::steady_clock::time_point hostStart;
  double hostMilliseconds = 0;
  bool open = true;
};

class Pass;

// After every timed frame, outside its time: one plain copy (program 16) and full-size draws of
// the bloom pyramid's own program (24, level 0, the mean of a horizontal and a vertical draw),
// reading the picture the pyramid reads. Their rows are referenceCopyName and referenceBloomName.
extern const char* const referenceCopyName;
extern const char* const referenceBloomName;

struct RenderProfile {
  std::vector<FrameTime> frames;
  int width = 0, height = 0;      // the render size of the run
  Pass* copyReference = nullptr;  // none without a scene pipeline
  Pass* bloomReference = nullptr;
  GLuint referenceQuery = 0;
  GLuint frameStamps[2] = {};  // timestamps around the frame, which pass queries may nest in
  std::vector<PassQuery> queries;
  int elapsedOpen = 0;  // an elapsed-time query is running
  FrameTime current;
  std::chrono::steady_clock::time_point hostStart;
};

// Makes the frame queries and the reference draws, and hangs the pass hooks in.
void startRenderProfile(RenderProfile& profile);
void beginFrameProfile(RenderProfile& profile, int64_t frame, double beat);
// Waits for the frame's GL work to finish and keeps its times.
void endFrameProfile(RenderProfile& profile);
void stopRenderProfile(RenderProfile& profile);  // unhooks and deletes the queries

// One row per frame and per pass: frame,beat,pass,gpu_ms,host_ms ("frame" for the whole frame).
bool writeProfileCsv(const RenderProfile& profile, const std::string& path, std::string& error);
// The scene chain's figures per frame, each the median over the timed frames (milliseconds of
// GPU): a busy machine stretches single frames, and the median keeps the figures steady.
struct ChainFigures {
  int64_t frames = 0;    // frames that ran the chain and both reference draws
  double chain = 0;      // positions 1 to 11 of the scene pipeline together
  double pyramid = 0;    // its bloom pyramid (position 8)
  double copy = 0;       // one plain copy at the render size
  double bloomDraw = 0;  // one full-size draw of the pyramid's program
};
ChainFigures chainFigures(const RenderProfile& profile);

// Mean, lowest and highest GPU time per pass position and of the whole frame, and host time;
// then the chain as a multiple of a copy, and the pyramid as a multiple of its full-size draw.
void printProfileTable(const RenderProfile& profile, std::FILE* out);
