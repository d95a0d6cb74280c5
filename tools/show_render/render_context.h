// render_context.h — the framebuffer the show renders into and the player's start-up in it.
#pragma once

#include <string>

#include "tools/show_render/render_show.h"
#include "tools/show_render/test_pattern_node.h"

// Sets the render size (renderWidth, renderHeight, windowWidth and windowHeight) and makes a framebuffer of
// that size with a 4.3 compatibility context: an EGL pbuffer, which needs no display at all, or,
// where EGL offers none and an X display is there, a hidden window on it. Loads the GL function
// table. False, with the reason, when neither works. how says which one was taken.
bool createRenderContext(int width, int height, std::string& how, std::string& error);

// Runs the player's start-up (fonts, programs, engine, precomputed resources) for the show,
// without the loading screen's one-second holds, printing its progress unless quiet. With
// a test pattern every scene node kind draws that instead. With defaultProbe no probe is built
// and every scene lights with the default probe.
void startRenderShow(const RenderShow& show, TestPattern testPattern, bool defaultProbe, bool quiet);
