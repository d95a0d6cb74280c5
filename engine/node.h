// node.h — the timeline object that can take the screen: its embedded clip, its enabled flag,
// the nine operations every node kind fills, and its links.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/link_rules.h"

class Node {
 public:
  Node() = default;  // fresh clip (replace, linear, 0 to 1, no tracks or links), enabled

  // The virtual operations in slot order; the unnamed slots 2 and 8 are kept so that every
  // kind fills the same table, and nothing calls them.
  virtual void setup() {}
  virtual void activate() {}
  virtual void reservedSlot2() {}
  virtual void beforeFrame(float localTime, float showTime);
  virtual void drawFrame(float localTime, float showTime);  // renderScene(localTime, showTime, false)
  virtual void afterFrame(float localTime, float showTime);
  virtual void renderScene(float localTime, float showTime, bool capture);
  virtual void addLink(int32_t kind, int32_t value);  // appends to clip.links
  virtual void reservedSlot8() {}

  // The value, or the position in clip.links, of the n-th link (from 0) of that kind; −1
  // when the node has fewer.
  int32_t findLink(int32_t kind, int32_t n) const;
  int32_t findLinkIndex(int32_t kind, int32_t n) const;

  // After the nine slots, so their order stays. The player never deletes a node; tools and
  // tests that build several shows in one process do.
  virtual ~Node() = default;

  Clip clip;  // the engine's clip list points at this very object
  bool enabled = true;
  // The show is over once the timeline reaches this node: a frame that steps past its start
  // runs it even when that step also passed its end (a slow frame longer than the clip).
  bool endsShow = false;
};
