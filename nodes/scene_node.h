// scene_node.h — SceneNode: a node that puts a rendered picture on the screen through the
// shared scene pipeline; its kinds say only how the scene itself is drawn.
#pragma once

#include "engine/node.h"

class SceneNode : public Node {
 public:
  // Builds the shared scene pipeline the first time any scene node is set up. Stops when the
  // parameter bank does not reach every slot a scene frame uses (up to 392).
  void setup() override;
  // Gives the particle pass this node's simulation program (link kind 4, -1 without one) and
  // starts its state afresh.
  void activate() override;
  // Camera, scene buffer, the kind's renderScene, the image overlay array, the per-frame
  // uniforms of the pipeline, then positions 1 to 11 into the window, through a target of the
  // render size when that differs from the window's (passes/show_render_size.h).
  void drawFrame(float localTime, float showTime) override;
};
