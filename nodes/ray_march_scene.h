// ray_march_scene.h — the scene kind drawn by one full-screen ray-marching program, named by
// the node's program link, run in four modes through the shared ray-march pipeline.
#pragma once

#include <cstdint>

#include "nodes/scene_node.h"
#include "nodes/skinned_mesh.h"

// Program values that mean the node draws nothing.
constexpr int32_t noProgram = -1;
constexpr int32_t noProgramWord = 65535;

class RayMarchScene : public SceneNode {
 public:
  // The scene pipeline, the program from the first link of kind 3, the skinned mesh from the
  // first of kind 5 (stops on a mesh that does not exist), and the ray-march pipeline the first
  // time a node of this kind is set up.
  void setup() override;
  // Resizes the ray-march pipeline to the render size, sets the program's per-frame state
  // (16:9 projection for the occlusion, time, frame counter, parameters, text layers, the
  // node's probe or the default one, image units, capture switch), hands the program to the
  // four mode passes and runs positions 1 to 8, the node's skinned mesh drawn into the
  // G-buffer after position 2; the lighting pass draws into the framebuffer bound when this is
  // called. A node without a program only sets the viewport.
  void renderScene(float localTime, float showTime, bool capture) override;

  int32_t program = noProgram;
  // The skinned mesh drawn into the G-buffer, from the node's first link of kind 5; none
  // without one.
  const SkinnedMesh* mesh = nullptr;
};
