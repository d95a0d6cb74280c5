// show_main.cpp — start-up order, main loop and shutdown of the player.
#include "player/show_main.h"
#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "engine/dispatch.h"
#include "engine/engine.h"
#include "gpu/program_table.h"
#include "nodes/builtin_show.h"
#include "platform/platform.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/outline_font.h"
#include "shell/show_globals.h"

namespace {

const char* const showName = "watched best in FULLQZ";  // window class and title

// The pixel format descriptor's content: RGBA, 32 colour bits with 8 alpha, 32 depth bits
// (or the deepest the driver offers), no stencil, double-buffered.
const PlatformPixelFormat pixelFormat = {32, 8, 32, 0, true};

}  // namespace

void showMain() {
  if (!platformRegisterWindowClass(showName, windowProc)) return;
  // Where the display lacks the mode, the window covers the desktop at its own (letterboxed).
  platformChangeDisplayMode(renderWidth, windowHeight, 32);
  // The pixel format is fixed here (see platform.h). The window stays hidden until its context
  // exists: a client that destroyed it earlier would leave the context to be made on a dead
  // window.
  PlatformWindow* window = platformCreateWindow(showName, showName, renderWidth, windowHeight, pixelFormat);
  // Hidden whether or not the window was made, as the cursor of a full-screen show should be.
  platformShowCursor(false);
  if (!window) return;
  // Results not looked at: a window destroyed meanwhile ends the process in the window
  // procedure, and a missing context ends it silently in loadGlFunctions.
  deviceContext = platformGetDeviceContext(window);
  platformCreateGlContext(deviceContext);
  loadGlFunctions();
  platformShowWindow(window);
  // Decodes music.ogg and starts the playback thread; without music the clock stays at 0.
  startMusic();
  // step 10: the four outline fonts.
  createFonts();
  // step 11: the first loading frame: one black second, then the empty bar.
  loadingFrame();
  // step 12: the 40 programs, each followed by a loading frame and its uniform reflection.
  buildAllPrograms();
  // step 13: the node factories, the built-in show description and every node's setup.
  startEngine(builtinEngineStartup());
  // step 14
  precomputeResources();
  // step 15: the music and the show start together.
  resumeMusic();

  // Main loop: one message per iteration, and no frame while messages wait. It never
  // sleeps; the swap interval paces it.
  PlatformMessage message = {};
  while (message.kind != platformMessageQuit) {
    if (platformPeekMessage(&message)) {
      platformDispatchMessage(message);
      continue;
    }
    // frame steps 1-3: the device's position is the only clock.
    float t = showTimeFromSamples(musicPosition());
    showTime = t;
    // frame step 4
    dispatchFrame(t);
    frameIndex += 1;
    // frame step 6: last frame's values for the passes that read them; both lists share one
    // layout and block size, so the copy allocates nothing.
    engine().parameters.previous = engine().parameters.current;
    platformSwapBuffers(deviceContext);
  }

  // Shutdown: the playback thread closes the device; a thread that hangs is left behind.
  stopMusic();
}
