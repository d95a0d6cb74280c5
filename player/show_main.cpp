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
  // step 1: register the window class; on failure return at once.
  if (!platformRegisterWindowClass(showName, windowProc)) return;
  // step 2: display mode renderWidth x windowHeight at 32 bits per pixel (result ignored).
  platformChangeDisplayMode(renderWidth, windowHeight, 32);
  // step 3: the full-screen window; its pixel format is fixed here (see platform.h).
  PlatformWindow* window = platformCreateWindow(showName, showName, renderWidth, windowHeight, pixelFormat);
  // step 4: the cursor is hidden whether or not the window was created.
  platformShowCursor(false);
  // step 5
  if (!window) return;
  // step 6: device context and GL context, made current; results not looked at.
  deviceContext = platformGetDeviceContext(window);
  platformCreateGlContext(deviceContext);
  // step 7: ends the process silently when the context lacks an entry point.
  loadGlFunctions();
  // step 8
  platformShowWindow(window);
  // step 9: decode music.ogg and start the playback thread; without music the clock stays at 0.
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
