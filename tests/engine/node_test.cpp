// node_test.cpp — links of a node and the base operations.
#include "engine/node.h"

#include <gtest/gtest.h>

namespace {

class PlainNode : public Node {};

class SceneProbe : public Node {
 public:
  void renderScene(float localTime, float showTime, bool capture) override {
    ++calls;
    seenLocal = localTime;
    seenShow = showTime;
    seenCapture = capture;
  }
  int calls = 0;
  float seenLocal = 0, seenShow = 0;
  bool seenCapture = true;
};

}  // namespace

TEST(NodeLinks, FindLinkCountsOccurrencesOfOneKind) {
  PlainNode node;
  node.addLink(4, 0);
  node.addLink(1, 1);
  node.addLink(3, 38);
  struct Case {
    int32_t kind, n, value, index;
  } cases[] = {
      {1, 0, 1, 1}, {3, 0, 38, 2}, {3, 1, -1, -1}, {2, 0, -1, -1}, {4, 0, 0, 0}, {4, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " n " << c.n);
    EXPECT_EQ(node.findLink(c.kind, c.n), c.value);
    EXPECT_EQ(node.findLinkIndex(c.kind, c.n), c.index);
  }
}

TEST(NodeLinks, RepeatedKindsAreAddressedInTheOrderAdded) {
  PlainNode node;
  node.addLink(1, 5);
  node.addLink(2, 9);
  node.addLink(1, 7);
  EXPECT_EQ(node.findLink(1, 0), 5);
  EXPECT_EQ(node.findLink(1, 1), 7);
  EXPECT_EQ(node.findLinkIndex(1, 1), 2);
  ASSERT_EQ(node.clip.links.count, 3u);
  EXPECT_EQ(node.clip.links[1].kind, 2);
  EXPECT_EQ(node.clip.links[1].value, 9);
}

TEST(NodeOperations, DrawFrameRendersTheSceneWithoutCapture) {
  SceneProbe node;
  node.drawFrame(2.5f, 7.5f);
  EXPECT_EQ(node.calls, 1);
  EXPECT_EQ(node.seenLocal, 2.5f);
  EXPECT_EQ(node.seenShow, 7.5f);
  EXPECT_FALSE(node.seenCapture);
  // The base operations around it change nothing.
  node.setup();
  node.activate();
  node.beforeFrame(1, 2);
  node.afterFrame(1, 2);
  EXPECT_EQ(node.calls, 1);
  EXPECT_EQ(node.clip.links.count, 0u);
}
