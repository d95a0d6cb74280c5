// render_profile.h — --profile: GPU time of the whole frame, of every pass position and of the
// named pieces scenes mark (the mesh extraction's dispatches) from timer queries, and host time
// of the frame's dispatch, as a table and as CSV.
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

struct RenderProfile {
  std::vector<FrameTime> frames;
  GLuint frameStamps[2] = {};  // timestamps around the frame, which pass queries may nest in
  std::vector<PassQuery> queries;
  int elapsedOpen = 0;  // an elapsed-time query is running
  FrameTime current;
  std::chrono::steady_clock::time_point hostStart;
};

// Makes the frame queries and hangs the pass hooks in.
void startRenderProfile(RenderProfile& profile);
void beginFrameProfile(RenderProfile& profile, int64_t frame, double beat);
// Waits for the frame's GL work to finish and keeps its times.
void endFrameProfile(RenderProfile& profile);
void stopRenderProfile(RenderProfile& profile);  // unhooks and deletes the queries

// One row per frame and per pass: frame,beat,pass,gpu_ms,host_ms ("frame" for the whole frame).
bool writeProfileCsv(const RenderProfile& profile, const std::string& path, std::string& error);
// Mean, lowest and highest GPU time per pass position and of the whole frame, and host time.
void printProfileTable(const RenderProfile& profile, std::FILE* out);
