// node_factories.h — the node kinds of the player, in type-id order, and the start-up table
// that hands them and the picture decoder to the engine.
#pragma once

#include "engine/engine.h"

constexpr uint32_t builtinNodeFactoryCount = 3;
// 0 EndNode, 1 RayMarchScene, 2 ComputeMeshScene.
extern const NodeFactory builtinNodeFactories[builtinNodeFactoryCount];

// The node kinds above, loadImageArray and the given show streams.
EngineStartup engineStartup(const ProjectStreams& streams);
