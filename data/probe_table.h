// probe_table.h — the built-in placements of the environment probes: when and where each one
// captures the scene.
#pragma once

#include <cstdint>

struct ProbePlacement {
  float time;     // show time in beats at which the scene is captured
  float x, y, z;  // capture point in world space
};

constexpr uint32_t probeTableCount = 2;

// In table order; probe k is the one a node names by its probe link value k.
extern const ProbePlacement probeTable[probeTableCount];
