// end_node.h — the node that ends the show: when the timeline reaches it the process exits.
#pragma once

#include "engine/node.h"

class EndNode : public Node {
 public:
  EndNode() { endsShow = true; }
  // Any show time but 0 (NaN included) ends the process with exit code 0 at once; the
  // start-up warm-up draws every node at time 0, which must leave the process running.
  void renderScene(float localTime, float showTime, bool capture) override;
};
