// engine_startup_gl_test.cpp — start-up of the engine: factories, loading, node setups and the
// warm-up, each node followed by one loading frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "shell/loading_screen.h"
#include "shell/show_globals.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_nodes.h"
#include "tests/support/gl_test_context.h"

namespace {

// Notes the loading frames shown so far whenever it is set up or drawn.
class CountingNode : public RecordingNode {
 public:
  void setup() override { nodeCalls().push_back("setup after " + std::to_string(loadStep)); }
  void drawFrame(float localTime, float showTime) override {
    nodeCalls().push_back("draw " + std::to_string(localTime) + " " + std::to_string(showTime) + " after " +
                          std::to_string(loadStep));
  }
};

const NodeFactory countingFactories[1] = {[](int) -> Node* { return new CountingNode; }};

// Handed to the engine as its picture loader. No show in these tests has image arrays, so any call
// is a failure; FAIL() returns at once, which works here because the function returns void.
void noPictures(ImageArray*, uint32_t, StreamCursor&, StreamCursor&) { FAIL() << "the show has no pictures"; }

// Notes the render size of every frame it draws.
class SizeNode : public RecordingNode {
 public:
  void drawFrame(float, float) override {
    nodeCalls().push_back("draw " + std::to_string(renderWidth) + "x" + std::to_string(renderHeight));
  }
};

// Counts its destruction, so that a test sees the nodes of an unloaded show freed.
class ReloadedNode : public CountingNode {
 public:
  ~ReloadedNode() override { nodeCalls().push_back("freed"); }
};

const NodeFactory reloadedFactories[1] = {[](int) -> Node* { return new ReloadedNode; }};

class EngineStartupTest : public EngineTest {
 protected:
  // The base reset comes before the notes are cleared, because freeing nodes can itself add
  // "freed" notes. loadStep is a global counter that goes into the notes, so it has to start at 0
  // for the expected strings to hold.
  void SetUp() override {
    EngineTest::SetUp();
    createTestGlContext();
    nodeCalls().clear();
    firstLoadingFrame = false;  // no black second
    loadStep = 0;
    loadingTotal = 1000;  // nowhere near the last frame's pause
  }
};

TestShow twoNodes() {
  TestShow show;
  show.nodeTypes = {0, 0};
  show.clips.resize(3);
  show.clips[1].start = 4;
  // Pairs are kind and value: node 0 gets value 37 under kind 3, and node 1 has no links.
  show.links = {{{3, 37}}, {}};
  return show;
}

}  // namespace

TEST_F(EngineStartupTest, RegistersLoadsAndSetsUpEveryNodeWithALoadingFrameAfterEach) {
  StreamBytes bytes(twoNodes());
  EngineStartup startup;
  startup.factories = countingFactories;
  startup.factoryCount = 1;
  startup.loadImageArray = noPictures;
  startup.streams = bytes.streams();
  startEngine(startup);
  Engine& e = engine();
  EXPECT_EQ(e.factories.count, 1u);
  ASSERT_EQ(e.nodes.count, 2u);
  EXPECT_EQ(e.clips.count, 3u);
  EXPECT_EQ(e.nodes[1]->clip.start, 4);
  EXPECT_EQ(e.nodes[0]->findLink(3, 0), 37);  // links are in place before the setups run
  // The number in a note is loadStep at the time of the setup. 0 and then 1 puts one loading frame
  // between the two setups, and the final 2 puts another after the last.
  EXPECT_EQ(nodeCalls(), (std::vector<std::string>{"setup after 0", "setup after 1"}));
  EXPECT_EQ(loadStep, 2u);
}

TEST_F(EngineStartupTest, TheWarmUpDrawsEveryNodeSixTimesAtTimeZeroOrTheFramesItIsGiven) {
  engine().nodes.push(new CountingNode);
  engine().nodes.push(new CountingNode);
  // 0 is a mark for this loop and is not passed on: it selects the call without a frame count,
  // which must draw six frames.
  for (int frames : {0, softwareWarmUpFrames}) {
    SCOPED_TRACE(testing::Message() << "frames " << frames);
    nodeCalls().clear();
    loadStep = 0;
    if (frames == 0)
      warmUpNodes(1280, 720);
    else
      warmUpNodes(1280, 720, frames);
    std::vector<std::string> expected;
    // All frames of node 0 come first and carry step 0, then those of node 1 with step 1, so the
    // step moves once per node and not per frame.
    for (int node = 0; node < 2; ++node)
      for (int i = 0; i < (frames == 0 ? 6 : frames); ++i)
        expected.push_back("draw 0.000000 0.000000 after " + std::to_string(node));
    EXPECT_EQ(nodeCalls(), expected);
    EXPECT_EQ(loadStep, 2u);
  }
}

TEST_F(EngineStartupTest, TheWarmUpDrawsAtTheSizeItIsGivenAtMostTheRenderSizeAndLoadsAtTheRenderSize) {
  engine().nodes.push(new SizeNode);
  engine().nodes.push(new SizeNode);
  // Notes the render size during the loading frame itself, which shows that the size is put back
  // after each node and not just at the end.
  loadingProgress = [](uint32_t, uint32_t) {
    nodeCalls().push_back("loading " + std::to_string(renderWidth) + "x" + std::to_string(renderHeight));
  };
  // The given size is an upper bound: 320x180 shrinks a 1280x720 show, while a 160x90 show keeps
  // drawing at 160x90 instead of being enlarged.
  struct Case {
    int showWidth, showHeight, width, height;
    const char* drawn;
  } cases[] = {
      {1280, 720, 320, 180, "draw 320x180"},
      {160, 90, 320, 180, "draw 160x90"},
  };
  for (const Case& c : cases) {
    renderWidth = c.showWidth;
    renderHeight = c.showHeight;
    nodeCalls().clear();
    warmUpNodes(c.width, c.height);
    std::string loading = "loading " + std::to_string(c.showWidth) + "x" + std::to_string(c.showHeight);
    std::vector<std::string> expected;
    for (int node = 0; node < 2; ++node) {
      for (int i = 0; i < 6; ++i) expected.push_back(c.drawn);
      expected.push_back(loading);
    }
    EXPECT_EQ(nodeCalls(), expected);
    EXPECT_EQ(renderWidth, c.showWidth);
    EXPECT_EQ(renderHeight, c.showHeight);
  }
  // These globals outlive the test. The checks above are EXPECT and not ASSERT, so a failed one
  // still reaches this clean-up.
  loadingProgress = nullptr;
  renderWidth = 1280;
  renderHeight = 720;
}

TEST_F(EngineStartupTest, AReloadFreesTheHeldShowAndSetsUpTheNewOneWithoutLoadingFramesOrNewFactories) {
  StreamBytes first(twoNodes());
  EngineStartup startup;
  startup.factories = reloadedFactories;
  startup.factoryCount = 1;
  startup.loadImageArray = noPictures;
  startup.streams = first.streams();
  startEngine(startup);
  Engine& e = engine();
  e.uniformLocations.push(new DynArray<int>());  // stands for what the program build made
  previousShowTime = 12.0f;
  // Points at a node the reload frees, so it must come out null and not dangling.
  lastActiveNode = e.nodes[0];
  nodeCalls().clear();

  TestShow edited;
  edited.nodeTypes = {0, 0, 0};
  edited.clips.resize(3);
  edited.clips[2].start = 9;
  edited.parameters = {{0.5f, 1.5f}};
  StreamBytes second(edited);
  EngineStartup again = startup;
  again.factoryCount = 0;  // the factories of the start-up stay whatever is given here
  again.streams = second.streams();
  uint32_t stepBefore = loadStep;
  reloadEngine(again);

  // "freed" twice before the first setup means the old nodes are gone before the new ones are set
  // up. The same step 2 on all three setups means no loading frame ran between them.
  EXPECT_EQ(nodeCalls(),
            (std::vector<std::string>{"freed", "freed", "setup after 2", "setup after 2", "setup after 2"}));
  EXPECT_EQ(loadStep, stepBefore);
  EXPECT_EQ(e.factories.count, 1u);
  EXPECT_EQ(e.uniformLocations.count, 1u);
  ASSERT_EQ(e.nodes.count, 3u);
  EXPECT_EQ(e.clips.count, 3u);
  EXPECT_EQ(e.nodes[2]->clip.start, 9);
  EXPECT_EQ(e.nodes[0]->findLink(3, 0), -1);  // the links of the first show are gone
  ASSERT_EQ(e.parameters.current.count, 2u);
  EXPECT_EQ(e.parameters.current[1], 1.5f);
  EXPECT_EQ(previousShowTime, 0.0f);
  EXPECT_EQ(lastActiveNode, nullptr);
  // The reload leaves this entry alone, so the test frees what it pushed.
  delete e.uniformLocations[0];
  e.uniformLocations.reset();
}
