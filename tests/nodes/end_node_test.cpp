// end_node_test.cpp — the end of the show ends the process, except at show time 0.
#include "nodes/end_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/dispatch.h"
#include "engine/project_loader.h"
#include "nodes/node_factories.h"
#include "tests/engine/engine_fixture.h"

TEST(EndNode, DrawingAtTimeZeroAsTheWarmUpDoesChangesNothing) {
  // In a child that must live past the calls: an exit with code 0 inside them would otherwise
  // end this test process as a pass.
  EXPECT_EXIT(
      {
        EndNode node;
        node.drawFrame(0, 0);
        node.drawFrame(5, -0.0f);
        node.renderScene(0, 0, true);
        std::fprintf(stderr, "still running");
        std::_Exit(3);
      },
      testing::ExitedWithCode(3), "still running");
}

TEST(EndNode, AnyOtherShowTimeEndsTheProcessWithCodeZero) {
  for (float localTime : {0.0f, 3.0f, -7.5f}) {
    EndNode node;
    EXPECT_EXIT(node.drawFrame(localTime, 251), testing::ExitedWithCode(0), "") << localTime;
  }
  EndNode node;
  EXPECT_EXIT(node.drawFrame(0, NAN), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(node.drawFrame(0, -1e-30f), testing::ExitedWithCode(0), "");
}

namespace {

// The pictures are skipped: nothing here draws.
void skipPictures(ImageArray* array, uint32_t, StreamCursor& sizes, StreamCursor& png) {
  uint32_t layers = 0, bytes = 0;
  ASSERT_TRUE(readStreamWord(sizes, layers));
  array->layerCount = static_cast<int32_t>(layers);
  for (uint32_t l = 0; l < layers; ++l) {
    ASSERT_TRUE(readStreamWord(sizes, bytes));
    png.at += bytes;
  }
}

class BuiltinEnd : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (NodeFactory factory : builtinNodeFactories) engine().factories.push(factory);
    loadProject(builtinProjectStreams(), skipPictures);
  }
};

}  // namespace

TEST_F(BuiltinEnd, TheTimelineReachingBeat251EndsTheProcessWithCodeZero) {
  ASSERT_NE(dynamic_cast<EndNode*>(engine().nodes[0]), nullptr);
  EXPECT_EXIT(dispatchFrame(251), testing::ExitedWithCode(0), "");
  // The gap after the end node's range runs no node and keeps the process.
  EXPECT_FALSE(dispatchFrame(259.5f));
}
