// precompute_resources.cpp — start-up step 14: resources computed once before the show clock
// starts. Each loading frame produced here is counted by the loading screen.
#include "engine/engine.h"
#include "gpu/environment_probe.h"
#include "gpu/image_texture.h"
#include "player/show_main.h"
#include "shell/gl_functions.h"
#include "text/text_layers.h"

void precomputeResources() {
  // step 1: adaptive swap interval, falling back to 1 (result ignored).
  gl.wglSwapIntervalEXT(-1);
  // Black cube maps for every scene whose probe link names no probe.
  createDefaultProbe();
  // step 3: createProbesFromTable — lands with the probes
  // step 4
  createImageTextures();
  // step 5
  registerTextLayers();
  // step 6: one loading frame per layer.
  buildTextLayers();
  // step 7: allocateProbe every probe of the Engine's probes, in list order — lands with the probes
  // step 8: buildAllProbes — lands with the probes
  // step 9: every node's drawFrame six times at time 0, then one loadingFrame.
  warmUpNodes();
}
