// ray_march_scene.h — the scene kind drawn by one full-screen ray-marching program, named by
// the node's program link.
#pragma once

#include <cstdint>

#include "nodes/scene_node.h"

// Program values that mean the node draws nothing.
constexpr int32_t noProgram = -1;
constexpr int32_t noProgramWord = 65535;

class RayMarchScene : public SceneNode {
 public:
  void setup() override;  // the scene pipeline, then the program from the first link of kind 3
  // Prepares the program's per-frame state: viewport, time and frame uniforms, parameter
  // bank, text-layer textures, image units and the capture switch.
  void renderScene(float localTime, float showTime, bool capture) override;

  int32_t program = noProgram;
};
