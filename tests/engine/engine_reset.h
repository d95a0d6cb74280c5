// engine_reset.h — the engine emptied of a loaded show, for tests and fuzz targets that load
// one show after another in a process.
#pragma once

#include "engine/dispatch.h"
#include "engine/engine.h"
#include "engine/node.h"

// Frees what a test loaded and leaves the engine as the first engine() call made it.
inline void resetEngine() {
  Engine& e = engine();
  for (Clip* clip : e.clips) {
    bool embedded = false;
    for (Node* node : e.nodes) embedded = embedded || clip == &node->clip;
    if (!embedded) delete clip;
  }
  for (Node* node : e.nodes) delete node;
  for (ImageArray* array : e.imageArrays) delete array;
  e.clips.reset();
  e.nodes.reset();
  e.factories.reset();
  e.parameters.current.reset();
  e.parameters.previous.reset();
  e.parameters.descriptors.reset();
  e.probes.reset();
  e.textLayers.reset();
  e.imageArrays.reset();
  previousShowTime = 0.0f;
  deltaTime = 0.0f;
  lastActiveNode = nullptr;
}
