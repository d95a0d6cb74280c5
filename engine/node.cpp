// node.cpp — the base behaviour of the node operations and the link look-ups.
#include "engine/node.h"

void Node::beforeFrame(float, float) {}

void Node::drawFrame(float localTime, float showTime) { renderScene(localTime, showTime, false); }

void Node::afterFrame(float, float) {}

void Node::renderScene(float, float, bool) {}

void Node::addLink(int32_t kind, int32_t value) {
  Link link;
  link.kind = kind;
  link.value = value;
  clip.links.push(link);
}

// Counts only links of the asked kind, in the order they were added: with kinds 1, 3, 1, asking
// for kind 1 and n = 1 passes over the first match and returns index 2.
int32_t Node::findLinkIndex(int32_t kind, int32_t n) const {
  int32_t seen = 0;
  for (uint32_t i = 0; i < clip.links.count; ++i) {
    if (clip.links[i].kind != kind) continue;
    if (seen == n) return static_cast<int32_t>(i);
    ++seen;
  }
  return -1;
}

int32_t Node::findLink(int32_t kind, int32_t n) const {
  int32_t index = findLinkIndex(kind, n);
  // A link stored with the value −1 looks the same here as a missing one; findLinkIndex tells them
  // apart.
  return index < 0 ? -1 : clip.links[static_cast<uint32_t>(index)].value;
}
