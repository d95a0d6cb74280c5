// engine_startup.cpp — the engine's part of start-up: factories, show description, node setups
// and the warm-up, each node followed by a loading frame.
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/project_loader.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"

void startEngine(const EngineStartup& startup) {
  Engine& e = engine();
  for (uint32_t i = 0; i < startup.factoryCount; ++i) e.factories.push(startup.factories[i]);
  loadProject(startup.streams, startup.loadImageArray);
  for (Node* node : e.nodes) {
    node->setup();
    loadingFrame();
  }
}

void reloadEngine(const EngineStartup& startup) {
  unloadProject();
  loadProject(startup.streams, startup.loadImageArray);
  for (Node* node : engine().nodes) node->setup();
}

void warmUpNodes(int width, int height, int frames) {
  const int showWidth = renderWidth, showHeight = renderHeight;
  for (Node* node : engine().nodes) {
    // Time 0 keeps the end node from ending the process.
    // A scene's frame takes seconds on a software renderer: the bar is shown again between
    // them, at the show's size.
    for (int i = 0; i < frames; ++i) {
      renderWidth = width < showWidth ? width : showWidth;
      renderHeight = height < showHeight ? height : showHeight;
      node->drawFrame(0.0f, 0.0f);
      renderWidth = showWidth;
      renderHeight = showHeight;
      loadingKeepAlive();
    }
    loadingFrame();
  }
}
