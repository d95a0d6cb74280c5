// start_up.h — the start-up steps and the frame step that the player and the render tool share.
#pragma once

#include "engine/engine.h"

// Everything between the GL context and the show clock, strictly in the player's order: the
// outline fonts, the first loading frame, the 40 programs, the engine with the given node kinds
// and show description, and the precomputed resources. Needs the GL function table loaded and
// deviceContext set.
void loadShow(const EngineStartup& startup);
// The size the start-up warm-up draws its frames at, when the render size is larger: the show's
// 1280 x 720 divided by 16. Its pixels cost nothing next to the show's, yet the driver compiles
// the same code for it: Mesa's software renderer compiles separately for textures whose width or
// height is a power of two, and every target size the passes derive from this one by halving
// is one the show's targets have too (a warm-up at 32 x 18 left the whole ray-march program to
// compile again in the first show frame).
constexpr int warmUpWidth = 80, warmUpHeight = 45;
static_assert(1280 / warmUpWidth == 720 / warmUpHeight && 1280 % warmUpWidth == 0 &&
                  720 % warmUpHeight == 0 && ((1280 / warmUpWidth) & (1280 / warmUpWidth - 1)) == 0,
              "the warm-up size must be the show's size divided by a power of two");

// The last load step: everything computed once before the show clock starts.
void precomputeResources();
// One frame of the show at show time t (beats): the timeline dispatch, then the frame count and
// the parameter bank's previous values move on. The caller presents the frame.
void playFrame(float t);
