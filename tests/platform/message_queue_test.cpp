// message_queue_test.cpp — the platform's message queue: posted quit, dispatch to the window procedure.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/gl_test_context.h"

namespace {

// The window procedure receives nothing but the message, so it reports through these globals,
// which a test resets before it counts.
int dispatched = 0;
PlatformMessage lastDispatched = {};

void countingWindowProc(const PlatformMessage& message) {
  dispatched += 1;
  // A copy is kept, as the messages dispatched below are temporaries that are gone once the call
  // returns.
  lastDispatched = message;
}

// Whatever the window system has queued comes first; the posted quit comes once the queue
// is otherwise empty, and only once.
TEST(PlatformMessageQueue, PostedQuitIsRetrievedOnceAfterWaitingMessages) {
  createTestGlContext();
  platformPostQuitMessage(0);
  PlatformMessage message = {};
  int others = 0;
  bool sawQuit = false;
  // The loop stops at the quit, so that the loop after it can check that no second one follows.
  while (platformPeekMessage(&message)) {
    if (message.kind == platformMessageQuit) {
      sawQuit = true;
      break;
    }
    // The bound ends the test after 100000 other messages instead of letting it hang.
    ASSERT_LT(++others, 100000) << "the queue never runs dry";
  }
  EXPECT_TRUE(sawQuit);
  while (platformPeekMessage(&message)) EXPECT_NE(message.kind, uint32_t(platformMessageQuit));
}

TEST(PlatformMessageQueue, PeekNeverBlocksOnAnEmptyQueue) {
  createTestGlContext();
  PlatformMessage message = {};
  // This empties whatever the window system had queued; a peek that blocked would hang here or on
  // the next line.
  while (platformPeekMessage(&message)) {
  }
  EXPECT_FALSE(platformPeekMessage(&message));
}

TEST(PlatformMessageQueue, DispatchHandsMessagesButNotQuitToTheWindowProcedure) {
  createTestGlContext();
  // The counting procedure has to be registered before anything is dispatched, or the counts would
  // stay at 0.
  ASSERT_TRUE(platformRegisterWindowClass("watched best in FULLQZ", countingWindowProc));
  dispatched = 0;
  platformDispatchMessage(PlatformMessage{platformMessageQuit, platformKeyOther});
  EXPECT_EQ(dispatched, 0);
  platformDispatchMessage(PlatformMessage{platformMessageKeyDown, platformKeyEscape});
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(lastDispatched.kind, uint32_t(platformMessageKeyDown));
  EXPECT_EQ(lastDispatched.key, uint32_t(platformKeyEscape));
  // A message of no particular kind is handed on too; quit alone is held back among the three
  // tried.
  platformDispatchMessage(PlatformMessage{platformMessageOther, platformKeyOther});
  EXPECT_EQ(dispatched, 2);
}

}  // namespace
