// start_up.cpp — the load steps from the fonts to the precomputed resources, and the frame step.
#include "player/start_up.h"

#include "engine/dispatch.h"
#include "gpu/program_table.h"
#include "shell/loading_screen.h"
#include "shell/outline_font.h"
#include "shell/show_globals.h"

void loadShow(const EngineStartup& startup) {
  // The four outline fonts.
  createFonts();
  // The first loading frame: one black second, then the empty bar.
  loadingFrame();
  // The 40 programs, each followed by a loading frame and its uniform reflection.
  buildAllPrograms();
  // The node factories, the show description and every node's setup.
  startEngine(startup);
  precomputeResources();
}

void playFrame(float t) {
  showTime = t;
  dispatchFrame(t);
  frameIndex += 1;
  // Last frame's values for the passes that read them; both lists share one layout and block
  // size, so the copy allocates nothing.
  engine().parameters.previous = engine().parameters.current;
}
