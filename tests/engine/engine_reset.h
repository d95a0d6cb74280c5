// engine_reset.h — the engine emptied of a loaded show, for tests and fuzz targets that load
// one show after another in a process.
#pragma once

#include "engine/engine.h"
#include "engine/project_loader.h"

// Frees what a test loaded and leaves the engine as the first engine() call made it.
inline void resetEngine() {
  unloadProject();
  Engine& e = engine();
  e.factories.reset();
  e.probes.reset();
  e.textLayers.reset();
}
