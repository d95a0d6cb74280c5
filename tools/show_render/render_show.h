// render_show.h — the show a command renders: the built-in one or a show text compiled at run
// time with the show compiler's own reader and writer, as streams for the engine and as a model
// for planning.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tools/showc/show_model.h"

struct RenderShow {
  ShowModel model;         // node kinds and times, read without a GL context
  ShowStreams streams;     // the compiled text; empty for the built-in show
  ProjectStreams project;  // what the engine loads: into streams, or the built-in arrays
};

// The built-in show when showFile is empty; otherwise the text compiled with its title cards
// from imagesDir (beside the file when empty). Throws ShowError with the file and line.
RenderShow loadRenderShow(const std::string& showFile, const std::string& imagesDir);

// Where the show ends: the start of its first end node, or the latest end of a node's clip.
double showEndBeat(const ShowModel& model);

// A node that draws a picture (every kind but the end node).
struct SceneNodeMoment {
  uint32_t node;  // index in the node list
  uint16_t type;  // node type id
  double start;   // beats of its clip
  double end;
  double middle;  // the beat its thumbnail is taken at
};

// The scene nodes in order of their start.
std::vector<SceneNodeMoment> sceneNodeMoments(const ShowModel& model);
