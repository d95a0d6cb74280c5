// render_frames.h — the render loop: planned frames dispatched in order with show time from
// the frame number, and the kept ones read back for the encoding thread.
#pragma once

#include <atomic>
#include <vector>

#include "tools/show_render/frame_plan.h"
#include "tools/show_render/frame_readback.h"

class Node;
struct RenderProfile;

// What the loop reports after each kept frame has been read back (done counts them).
using FrameProgress = void (*)(int64_t done, void* context);

struct RenderLoop {
  const std::vector<PlannedFrame>* frames = nullptr;
  // Stills start from a fresh timeline (no active node, previous show time 0), as a single
  // still does; a range carries it from frame to frame.
  bool freshAtEachStill = false;
  RenderProfile* profile = nullptr;         // null: nothing is timed
  const std::atomic<bool>* stop = nullptr;  // set by Ctrl-C: no further frame is started
  FrameDelivery deliver;                    // receives every kept frame, in order, bottom row first
  FrameProgress progress = nullptr;
  void* progressContext = nullptr;
  std::vector<const Node*>* nodesDrawn = nullptr;  // when set: each node that drew a kept frame, once
};

// Renders until every frame is done or stop is set; returns the kept frames delivered. Each call
// starts from a fresh timeline, as after start-up, so a range rendered again dispatches alike.
int64_t renderFrames(const RenderLoop& loop);
