// node_test.cpp — links of a node and the base operations.
#include "engine/node.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Overrides nothing, so the calls reach the base class's own operations.
class PlainNode : public Node {};

// Overrides renderScene() alone, so its counter shows which base operations lead to a scene
// render.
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
  // Starts as true so that a drawFrame() that never passed false would be noticed.
  bool seenCapture = true;
};

}  // namespace

TEST(NodeLinks, FindLinkCountsOccurrencesOfOneKind) {
  PlainNode node;
  node.addLink(4, 0);
  node.addLink(1, 1);
  node.addLink(3, 38);
  // n counts links of the asked kind, while index is the place in the whole list: kind 3 with n 0
  // gives value 38 at index 2. A missing link or a negative n gives -1 for both, whereas kind 4
  // shows that 0 is a valid value and index.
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
  // The second link of kind 1 has list index 2, because the kind 2 link between them still takes a
  // place.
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
  // Still one call, so none of the four operations above renders the scene.
  EXPECT_EQ(node.calls, 1);
  EXPECT_EQ(node.clip.links.count, 0u);
}

// The slots follow the order in which Node declares its virtual members, so moving or removing one
// shifts those after it: without reservedSlot2, beforeFrame would drop from slot 3 to slot 2.
TEST(NodeOperations, TheNineOperationsFillTheSlotsInOrder) {
#if defined(__x86_64__) || defined(__i386__)
  // Itanium C++ ABI on x86: a pointer to a virtual member holds 1 + the slot's byte offset.
  struct MemberPointer {
    uintptr_t slotOffsetPlusOne;
    ptrdiff_t thisAdjustment;
  };
  auto slotOf = [](auto member) {
    // The copy below is meaningful only if a member pointer has exactly these two fields' size.
    static_assert(sizeof member == sizeof(MemberPointer));
    MemberPointer raw;
    std::memcpy(&raw, &member, sizeof raw);
    // On a 64-bit build drawFrame is held as 1 + 4 * 8 = 33, and (33 - 1) / 8 gives slot 4.
    return (raw.slotOffsetPlusOne - 1) / sizeof(void*);
  };
  EXPECT_EQ(slotOf(&Node::setup), 0u);
  EXPECT_EQ(slotOf(&Node::activate), 1u);
  EXPECT_EQ(slotOf(&Node::reservedSlot2), 2u);
  EXPECT_EQ(slotOf(&Node::beforeFrame), 3u);
  EXPECT_EQ(slotOf(&Node::drawFrame), 4u);
  EXPECT_EQ(slotOf(&Node::afterFrame), 5u);
  EXPECT_EQ(slotOf(&Node::renderScene), 6u);
  EXPECT_EQ(slotOf(&Node::addLink), 7u);
  EXPECT_EQ(slotOf(&Node::reservedSlot8), 8u);
#else
  // Other ABIs encode a virtual member differently; on ARM, for example, the mark for a virtual
  // member sits in the adjustment field, so the subtraction of 1 would be wrong.
  GTEST_SKIP() << "reads member pointers as the Itanium ABI lays them out on x86";
#endif
}
