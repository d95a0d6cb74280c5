// dispatch_test.cpp — the choice of the active node, the delta time and the order of node calls.
#include "engine/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_nodes.h"

namespace {

class Dispatch : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    nodeCalls().clear();
  }
  RecordingNode* addNode(const char* name, float start, float end) {
    auto* node = new RecordingNode(1, name);
    node->clip.start = start;
    node->clip.end = end;
    engine().nodes.push(node);
    engine().clips.push(&node->clip);
    return node;
  }
  const char* activeName(float t) {
    auto* node = static_cast<RecordingNode*>(findActiveNode(t));
    return node ? node->name.c_str() : "none";
  }
};

}  // namespace

TEST_F(Dispatch, ActiveNodeByTime) {
  addNode("a", 0, 10);
  addNode("b", 5, 15);
  addNode("off", 0, 100)->enabled = false;
  addNode("d", 20, 30);
  addNode("empty", 40, 40);
  struct Case {
    float t;
    const char* expected;
  } cases[] = {
      {-3, "a"},      {0, "a"},      {4.999f, "a"},    {5, "b"},           {10, "b"},
      {14.999f, "b"}, {15, "none"},  {19, "none"},     {20, "d"},          {30, "none"},
      {40, "none"},   {NAN, "none"}, {-INFINITY, "a"}, {INFINITY, "none"},
  };
  for (const Case& c : cases) EXPECT_STREQ(activeName(c.t), c.expected) << "t " << c.t;
}

TEST_F(Dispatch, AtTheBoundaryTheNodeStartingThereRunsNotTheOneEndingThere) {
  addNode("next", 10, 20);
  addNode("previous", 0, 10);  // later in the list, so it would win if its end were inside
  EXPECT_STREQ(activeName(9.999f), "previous");
  EXPECT_STREQ(activeName(10), "next");
}

TEST_F(Dispatch, DisablingTheLaterOfTwoOverlappingNodesRunsTheEarlierWithAnActivate) {
  addNode("a", 0, 10);
  RecordingNode* b = addNode("b", 5, 15);
  EXPECT_TRUE(dispatchFrame(6));
  b->enabled = false;
  EXPECT_TRUE(dispatchFrame(7));
  std::vector<std::string> expected = {"b activate", "b before 1 6", "b draw 1 6", "b after 1 6",
                                       "a activate", "a before 7 7", "a draw 7 7", "a after 7 7"};
  EXPECT_EQ(nodeCalls(), expected);
}

TEST_F(Dispatch, ActivateRunsOnlyWhenTheNodeChangesAndAgainAfterAGap) {
  addNode("a", 0, 10);
  addNode("b", 12, 20);
  for (float t : {1.0f, 2.0f, 11.0f, 12.0f, 13.0f}) dispatchFrame(t);
  EXPECT_FALSE(dispatchFrame(10.5f));
  EXPECT_EQ(lastActiveNode, nullptr);
  dispatchFrame(14);  // the same node as before the gap is activated again
  std::vector<std::string> activations;
  for (const std::string& call : nodeCalls())
    if (call.find("activate") != std::string::npos) activations.push_back(call);
  EXPECT_EQ(activations, (std::vector<std::string>{"a activate", "b activate", "b activate"}));
}

TEST_F(Dispatch, NegativeTimeRunsTheNodeAtZeroWithTheNegativeTime) {
  addNode("a", 0.5f, 10);
  addNode("z", 0, 0.5f);
  EXPECT_TRUE(dispatchFrame(-2));
  EXPECT_EQ(nodeCalls()[1], "z before -2 -2");
  EXPECT_EQ(deltaTime, 0.0001f);
}

TEST_F(Dispatch, DeltaTime) {
  addNode("a", 0, 100);
  struct Case {
    float t, expected;
  } cases[] = {
      {3, 3},  // the first dispatch measures from 0
      {3, 0.0001f},
      {2, 0.0001f},
      {2.5f, 0.5f},
      {2.50001f, 0.0001f},
      // An unordered difference is kept, so one NaN time spoils the next delta too.
      {NAN, NAN},
      {4, NAN},
      {5, 1},
  };
  for (const Case& c : cases) {
    dispatchFrame(c.t);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(deltaTime)) << "t " << c.t;
    else
      EXPECT_FLOAT_EQ(deltaTime, c.expected) << "t " << c.t;
  }
}

TEST_F(Dispatch, TheFirstDispatchBelowZeroGivesTheSmallestDelta) {
  dispatchFrame(-1);
  EXPECT_EQ(deltaTime, 0.0001f);
  EXPECT_EQ(previousShowTime, -1);
}

TEST_F(Dispatch, TracksAreEvaluatedAlsoInAGap) {
  int p = addTestParameter({4});
  addNode("a", 0, 1);
  Clip* clip = new Clip;
  clip->start = 0;
  clip->end = 100;
  clip->tracks.push(makeTrack(p, {{0, {9}}}));
  engine().clips.push(clip);
  EXPECT_FALSE(dispatchFrame(50));
  EXPECT_EQ(engine().parameters.current[0], 9);
  EXPECT_TRUE(nodeCalls().empty());
  EXPECT_EQ(previousShowTime, 50);
}

TEST_F(Dispatch, NodesGetTheMainLoopsTimeNotTheRemappedOne) {
  for (int i = 0; i < timeRemapSlot; ++i) addTestParameter({0});
  int remap = addTestParameter({-1});
  addNode("a", 0, 100);
  Clip* clip = new Clip;
  clip->start = 0;
  clip->end = 100;
  clip->tracks.push(makeTrack(remap, {{0, {0.5f}}}));
  engine().clips.push(clip);
  dispatchFrame(30);
  EXPECT_EQ(nodeCalls()[1], "a before 30 30");
  EXPECT_EQ(engine().parameters.current[timeRemapSlot], 50);
}

// A frame slower than the end node's clip (a software renderer at full size) steps from a
// scene before the end straight into a scene after it; the show must still end there.
TEST_F(Dispatch, AStepPastTheWholeClipOfTheEndStillRunsTheEnd) {
  addNode("scene", 0, 10);
  RecordingNode* end = addNode("end", 10, 12);
  end->endsShow = true;
  addNode("after", 12, 30);
  struct Case {
    float previous, t;
    const char* expected;
  } cases[] = {
      {9, 20, "end"},      // over the whole clip
      {9, 10, "end"},      // onto its start
      {9, 9.5f, "scene"},  // not there yet
      {13, 20, "after"},   // started past it: nothing was crossed
      {0, 20, "after"},    // a first step crosses nothing, so a still after the end is drawn
      {10.5f, 11, "end"},  // inside its clip as usual
  };
  for (const Case& c : cases) {
    previousShowTime = c.previous;
    auto* node = static_cast<RecordingNode*>(chooseNode(c.t));
    EXPECT_STREQ(node ? node->name.c_str() : "none", c.expected) << c.previous << " to " << c.t;
  }
  previousShowTime = 9;
  EXPECT_TRUE(dispatchFrame(20));
  EXPECT_EQ(nodeCalls().front(), "end activate");
}

TEST_F(Dispatch, ADisabledEndIsNotRunByAStepOverIt) {
  addNode("scene", 0, 10);
  RecordingNode* end = addNode("end", 10, 12);
  end->endsShow = true;
  end->enabled = false;
  addNode("after", 12, 30);
  previousShowTime = 9;
  auto* node = static_cast<RecordingNode*>(chooseNode(20));
  EXPECT_STREQ(node->name.c_str(), "after");
}
