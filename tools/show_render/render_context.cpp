// render_context.cpp — off-screen surface, GL function table and the shared start-up.
#include "tools/show_render/render_context.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "nodes/node_factories.h"
#include "nodes/probe_build.h"
#include "platform/platform.h"
#include "player/start_up.h"
#include "shell/gl_functions.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"
#include "tools/show_render/progress.h"
#include "tools/show_render/test_pattern_node.h"

namespace {

// The player's pixel format: RGBA8 with 32 depth bits, or the deepest offered.
const PlatformPixelFormat renderPixelFormat = {32, 8, 32, 0, true};

bool offersVersion43(std::string& version) {
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!text) return false;
  version = text;
  int major = 0, minor = 0;
  return std::sscanf(text, "%d.%d", &major, &minor) == 2 && (major > 4 || (major == 4 && minor >= 3));
}

Progress loadingProgressLine;

void showLoadingStep(uint32_t step, uint32_t) { showProgress(loadingProgressLine, step); }

}  // namespace

bool createRenderContext(int width, int height, std::string& how, std::string& error) {
  renderWidth = width;
  renderHeight = height;
  windowWidth = width;
  windowHeight = height;
  char reason[512] = {};
  PlatformWindow* window =
      platformCreateOffscreenWindow(width, height, renderPixelFormat, reason, sizeof reason);
  how = "EGL off-screen";
  if (!window) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      error = std::string("no off-screen OpenGL: ") + reason +
              "; and no X display to fall back to (DISPLAY is not set; scripts/with_display.sh starts one)";
      return false;
    }
    char windowReason[512] = {};
    window = platformCreateHiddenWindow(width, height, renderPixelFormat, windowReason, sizeof windowReason);
    how = std::string("hidden window on ") + display + " (" + reason + ")";
    if (!window) {
      error = std::string("no off-screen OpenGL (") + reason + ") and no window on the X display " + display +
              " (" + windowReason + ")";
      return false;
    }
  }
  PlatformDeviceContext* context = platformGetDeviceContext(window);
  if (!platformCreateGlContext(context)) {
    error = "no OpenGL context could be made (" + how + ")";
    return false;
  }
  std::string version;
  if (!offersVersion43(version)) {
    error = "the OpenGL context offers " + (version.empty() ? std::string("no version") : version) +
            ", the show needs 4.3 with the compatibility profile";
    return false;
  }
  deviceContext = context;
  loadGlFunctions();
  return true;
}

void startRenderShow(const RenderShow& show, TestPattern testPattern, bool defaultProbe, bool quiet) {
  // The player's node kinds, or a test pattern in place of every scene kind; the end node
  // stays, and the renderer never dispatches a frame to it.
  static NodeFactory factories[builtinNodeFactoryCount];
  for (uint32_t i = 0; i < builtinNodeFactoryCount; ++i) {
    NodeFactory pattern = testPattern == TestPattern::chain ? makeChainPatternNode : makeTestPatternNode;
    factories[i] = testPattern != TestPattern::none && i != 0 ? pattern : builtinNodeFactories[i];
  }
  EngineStartup startup = engineStartup(show.project);
  startup.factories = factories;
  // Nobody watches these loading frames: no holds, and progress goes to standard error.
  loadingHolds = false;
  loadingProgress = showLoadingStep;
  loadingTotal = loadingTotalFor(show.model.nodeCount);
  // The test patterns sample no probe: building them would only cost time.
  defaultProbeOnly = defaultProbe || testPattern != TestPattern::none;
  startProgress(loadingProgressLine, "loading", "steps", loadingTotal, quiet);
  loadShow(startup);
  loadingProgress = nullptr;
  endProgress(loadingProgressLine, loadStep);
}
