// preview_show.cpp — the in-process reload of the show text.
#include "tools/show_preview/preview_show.h"

#include <utility>

#include "core/fatal.h"
#include "engine/engine.h"
#include "nodes/node_factories.h"
#include "tools/showc/path_names.h"

namespace {

// What fatalStop throws while the engine takes a new show: the refusal's message.
struct EngineRefusal {
  std::string message;
};

// The engine rebuilt from show; false with the message of a refusal, which leaves the engine
// half built.
bool rebuildEngine(const RenderShow& show, std::string& message) {
  void (*saved)(const char*) = fatalStopHook;
  fatalStopHook = [](const char* text) { throw EngineRefusal{text}; };
  bool built = true;
  try {
    reloadEngine(engineStartup(show.project));
  } catch (const EngineRefusal& refusal) {
    message = refusal.message;
    built = false;
  }
  fatalStopHook = saved;
  return built;
}

}  // namespace

bool reloadShowText(PreviewShow& show, std::string& error) {
  RenderShow fresh;
  try {
    fresh = loadRenderShow(show.path, show.images);
  } catch (const ShowError& e) {
    error = e.what();
    return false;
  } catch (const std::exception& e) {
    error = baseName(show.path) + ": " + e.what();
    return false;
  }
  std::string refusal;
  if (!rebuildEngine(fresh, refusal)) {
    error = baseName(show.path) + ": " + refusal;
    // The show that played before loaded once, so it loads again.
    rebuildEngine(show.current, refusal);
    return false;
  }
  show.current = std::move(fresh);
  return true;
}

Timeline timelineOf(const PreviewShow& show) {
  Timeline timeline;
  timeline.end = showEndBeat(show.current.model);
  for (const SceneNodeMoment& moment : sceneNodeMoments(show.current.model))
    timeline.scenes.push_back(TimelineNode{moment.node, nodeTypeWord(moment.type), moment.start, moment.end});
  return timeline;
}
