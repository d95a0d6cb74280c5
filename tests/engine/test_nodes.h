// test_nodes.h — a node kind that records every operation called on it, and factories for it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "engine/node.h"

// Keeps one process-wide list of strings that test nodes write to, so a test can check which node
// operations ran and in what order. A RecordingNode adds an entry for each overridden operation,
// starting with its name. The factories make nodes whose typeId is their index in testFactories,
// and nothing here clears the list between tests.
inline std::vector<std::string>& nodeCalls() {
  static std::vector<std::string> calls;
  return calls;
}

class RecordingNode : public Node {
 public:
  explicit RecordingNode(int type = 0, const char* name = "node") : typeId(type), name(name) {}

  void setup() override { log("setup"); }
  void activate() override { log("activate"); }
  void beforeFrame(float localTime, float showTime) override { log("before", localTime, showTime); }
  void drawFrame(float localTime, float showTime) override { log("draw", localTime, showTime); }
  void afterFrame(float localTime, float showTime) override { log("after", localTime, showTime); }

  int typeId;
  std::string name;

 private:
  void log(const char* what) { nodeCalls().push_back(name + " " + what); }
  // Times are printed with %g, so a draw at 0.5 and 12 on the default node reads "node draw 0.5
  // 12".
  void log(const char* what, float localTime, float showTime) {
    char text[96];
    std::snprintf(text, sizeof text, " %s %g %g", what, localTime, showTime);
    nodeCalls().push_back(name + text);
  }
};

template <int type>
Node* makeRecordingNode(int) {
  return new RecordingNode(type, "node");
}

inline const NodeFactory testFactories[3] = {makeRecordingNode<0>, makeRecordingNode<1>,
                                             makeRecordingNode<2>};

// The count must not exceed 3, the length of testFactories. Indices match typeId only if the
// engine's factory list was empty before.
inline void registerTestFactories(uint32_t count = 3) {
  for (uint32_t i = 0; i < count; ++i) engine().factories.push(testFactories[i]);
}
