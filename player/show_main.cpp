// show_main.cpp — start-up order, main loop and shutdown of the player.
#include "player/show_main.h"
#include "audio/music_player.h"
#include "audio/show_clock.h"
#include "nodes/builtin_show.h"
#include "platform/platform.h"
#include "player/frame_clock.h"
#include "player/start_up.h"
#include "shell/gl_functions.h"
#include "shell/show_globals.h"

namespace {

const char* const showName = "watched best in FULLQZ";  // window class and title

// The pixel format descriptor's content: RGBA, 32 colour bits with 8 alpha, 32 depth bits
// (or the deepest the driver offers), no stencil, double-buffered.
const PlatformPixelFormat pixelFormat = {32, 8, 32, 0, true};

}  // namespace

void showMain(const PlayerOptions& options) {
  if (!platformRegisterWindowClass(showName, windowProc)) return;
  // Where the display lacks the mode, the window covers the desktop at its own (letterboxed).
  platformChangeDisplayMode(windowWidth, windowHeight, 32);
  // The pixel format is fixed here (see platform.h). The window stays hidden until its context
  // exists: a client that destroyed it earlier would leave the context to be made on a dead
  // window.
  PlatformWindow* window = platformCreateWindow(showName, showName, windowWidth, windowHeight, pixelFormat);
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
  // Fonts, programs, engine and precomputed resources behind the loading screen, as the render
  // tool loads them too.
  loadShow(builtinEngineStartup());
  // The render size is set before the show's first frame, and the run is timed from there.
  startFrameClock(options);
  // The music and the show start together.
  resumeMusic();

  // Main loop: one message per iteration, and no frame while messages wait. It never
  // sleeps; the swap interval paces it.
  PlatformMessage message = {};
  while (message.kind != platformMessageQuit) {
    if (platformPeekMessage(&message)) {
      platformDispatchMessage(message);
      continue;
    }
    beginTimedFrame();
    // The device's position is the only clock: a slow frame shows a later moment, never a
    // late one, so the show ends at its last beat whatever the render size.
    playFrame(showTimeFromSamples(musicPosition()));
    platformSwapBuffers(deviceContext);
  }

  // Shutdown: the playback thread closes the device; a thread that hangs is left behind.
  stopMusic();
}
