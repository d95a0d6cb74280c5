// start_up.h — the start-up steps and the frame step that the player and the render tool share.
#pragma once

#include "engine/engine.h"

// Everything between the GL context and the show clock, strictly in the player's order: the
// outline fonts, the first loading frame, the 40 programs, the engine with the given node kinds
// and show description, and the precomputed resources. Needs the GL function table loaded and
// deviceContext set.
void loadShow(const EngineStartup& startup);
// The size the start-up warm-up draws its frames at, when the render size is larger.
constexpr int warmUpWidth = 320, warmUpHeight = 180;

// The last load step: everything computed once before the show clock starts.
void precomputeResources();
// One frame of the show at show time t (beats): the timeline dispatch, then the frame count and
// the parameter bank's previous values move on. The caller presents the frame.
void playFrame(float t);
