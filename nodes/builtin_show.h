// builtin_show.h — the start-up table of the player: the built-in node kinds, the picture
// decoder and the built-in show description.
#pragma once

#include "engine/engine.h"

EngineStartup builtinEngineStartup();  // what the spine hands to startEngine
