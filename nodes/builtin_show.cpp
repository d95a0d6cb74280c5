// builtin_show.cpp — the player's start-up table.
#include "nodes/builtin_show.h"

#include "engine/project_loader.h"
#include "nodes/node_factories.h"

EngineStartup builtinEngineStartup() { return engineStartup(builtinProjectStreams()); }
