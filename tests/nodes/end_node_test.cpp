// end_node_test.cpp — the end of the show ends the process, except at show time 0.
#include "nodes/end_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
