// ray_march_pipeline.h — the nine-position pipeline of the ray-march scenes: one ray-marching
// program run in four modes with occlusion and reflection filtering in between, built once and
// shared by every node of that kind.
#pragma once

#include <cstdint>

// Positions of the ray-march pipeline; a mode pass's position is the mode its program runs in.
enum RayMarchPosition : int32_t {
  rayMarchBufferPosition = 0,  // never drawn into
  conePosition = 1,            // cone pre-pass at 1/8 size
  gbufferPosition = 2,         // four outputs and depth
  occlusionPosition = 3,
  occlusionFilterPosition = 4,
  reflectionPosition = 5,  // half size, with depth: traced only where a depth-only draw marked
  fireflyPosition = 6,
  glossyPyramidPosition = 7,
  lightingPosition =
      8,  // no outputs: into the framebuffer bound when the pipeline runs, surfaces and sky apart
  rayMarchPositionCount = 9,
};

// The positions that run the node's own program, each told its position as its mode.
constexpr int32_t modePositions[] = {conePosition, gbufferPosition, reflectionPosition, lightingPosition};

// Builds the engine's secondPipeline at the render size of this moment, unless it exists.
void buildRayMarchPipeline();
