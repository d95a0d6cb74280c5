// end_node.cpp — the end of the show.
#include "nodes/end_node.h"

#include "platform/platform.h"

void EndNode::renderScene(float, float showTime, bool) {
  if (showTime != 0.0f) platformExitProcess(0);
}
