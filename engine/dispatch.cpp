// dispatch.cpp — the timeline dispatch run once per frame by the main loop.
#include "engine/dispatch.h"

#include "core/math.h"
#include "engine/engine.h"
#include "engine/node.h"

float previousShowTime = 0.0f;
float deltaTime = 0.0f;
Node* lastActiveNode = nullptr;

Node* findActiveNode(float t) {
  float x = t < 0.0f ? 0.0f : t;
  const DynArray<Node*>& nodes = engine().nodes;
  // Backwards, so that where ranges overlap the later node wins.
  for (uint32_t i = nodes.count; i > 0; --i) {
    Node* node = nodes[i - 1];
    if (!node->enabled) continue;
    if (x >= node->clip.start && x < node->clip.end) return node;
  }
  return nullptr;
}

Node* chooseNode(float t) {
  Node* node = findActiveNode(t);
  if ((node && node->endsShow) || !(previousShowTime > 0.0f)) return node;
  const DynArray<Node*>& nodes = engine().nodes;
  for (uint32_t i = 0; i < nodes.count; ++i) {
    Node* candidate = nodes[i];
    if (!candidate->enabled || !candidate->endsShow) continue;
    if (previousShowTime < candidate->clip.start && candidate->clip.start <= t) return candidate;
  }
  return node;
}

bool dispatchFrame(float t) {
  // Chosen with the main loop's time, before the tracks may remap it.
  Node* node = chooseNode(t);
  deltaTime = mathMax(t - previousShowTime, 0.0001f);
  evaluateTracks(t);
  if (!node) {
    lastActiveNode = nullptr;
    previousShowTime = t;
    return false;
  }
  if (node != lastActiveNode) node->activate();
  float local = t - node->clip.start;
  node->beforeFrame(local, t);
  node->drawFrame(local, t);
  node->afterFrame(local, t);
  lastActiveNode = node;
  previousShowTime = t;
  return true;
}
