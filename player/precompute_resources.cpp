// precompute_resources.cpp — the last load step: resources computed once before the show clock
// starts. Each loading frame produced here is counted by the loading screen.
#include "engine/engine.h"
#include "gpu/environment_probe.h"
#include "gpu/image_texture.h"
#include "nodes/probe_build.h"
#include "passes/pass_pipeline.h"
#include "player/start_up.h"
#include "shell/gl_functions.h"
#include "shell/renderer_kind.h"
#include "text/text_layers.h"

void precomputeResources() {
  // Adaptive swap interval, falling back to 1; either paces the main loop, so the result is
  // not looked at.
  gl.wglSwapIntervalEXT(-1);
  // Before any probe exists: every cube 0 has the capture's size.
  captureFaceSize = rendererIsSoftware() ? softwareCaptureFaceSize : gpuCaptureFaceSize;
  // Black cube maps for every scene whose probe link names no probe.
  createDefaultProbe();
  createProbesFromTable();
  createImageTextures();
  registerTextLayers();
  // One loading frame per layer: building them takes a while.
  buildTextLayers();
  // The cube maps of every probe in list order, then the captures, one loading frame each.
  for (int i = 0; i < probeCount(); ++i) allocateProbe(*probe(i));
  if (probeCount() > 0 && !defaultProbeOnly) chooseProbeSampleShare();
  buildAllProbes();
  // The driver compiles and allocates on first use; that happens here, not during the show.
  // A ray-marched frame at the show's size costs a software renderer seconds, and the warm-up
  // draws several of them per node, so it draws small; the pipelines then take the show's size
  // back here, not in the first frame of the show.
  warmUpNodes(warmUpWidth, warmUpHeight, rendererIsSoftware() ? softwareWarmUpFrames : warmUpFrames);
  Engine& e = engine();
  if (e.scenePipeline) e.scenePipeline->updateSize();
  if (e.secondPipeline) e.secondPipeline->updateSize();
}
