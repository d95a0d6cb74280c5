// thread_test.cpp — threads of the platform layer: start, wait with and without timeout, close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/platform.h"

namespace {

// Both the test and its threads touch these fields, hence the atomics. Gates live on the test's
// stack, so a thread must have ended before its test returns.
struct Gate {
  std::atomic<bool> open{false};
  std::atomic<int> runs{0};
};

// The run is counted before the wait, so it shows that the thread started even while the gate is
// shut. The gate is polled every millisecond.
uint32_t waitForGate(void* argument) {
  auto* gate = static_cast<Gate*>(argument);
  gate->runs += 1;
  while (!gate->open) platformSleep(1);
  return 0;
}

uint32_t returnAtOnce(void* argument) {
  static_cast<Gate*>(argument)->runs += 1;
  return 0;
}

// Ending does not use up the handle: it can be waited on again until it is closed, so closing
// comes last.
TEST(PlatformThread, WaitReturnsTrueWhenTheThreadEnds) {
  Gate gate;
  gate.open = true;
  PlatformThread* thread = platformStartThread(returnAtOnce, &gate);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(platformWaitThread(thread, 5000));
  EXPECT_EQ(gate.runs, 1);
  EXPECT_TRUE(platformWaitThread(thread, 0)) << "a second wait on an ended thread";
  EXPECT_TRUE(platformCloseThread(thread));
}

TEST(PlatformThread, WaitTimesOutWhileTheThreadRuns) {
  Gate gate;
  PlatformThread* thread = platformStartThread(waitForGate, &gate);
  ASSERT_NE(thread, nullptr);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platformWaitThread(thread, 100));
  auto waited = std::chrono::steady_clock::now() - start;
  // 90 ms allows for coarse timers around the asked 100; the upper limit of 3 s leaves room for a
  // loaded machine.
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
  EXPECT_FALSE(platformWaitThread(thread, 0)) << "a zero timeout polls";
  EXPECT_FALSE(platformCloseThread(thread)) << "the running thread keeps its handle";
  // The gate must open before the next wait, or the thread would keep polling and the wait would
  // use up its 5 s.
  gate.open = true;
  EXPECT_TRUE(platformWaitThread(thread, 5000)) << "the handle stays valid after a timeout";
  EXPECT_EQ(gate.runs, 1);
  EXPECT_TRUE(platformCloseThread(thread));
  EXPECT_TRUE(platformCloseThread(nullptr));
}

// Each thread gets its own gate, so a mixed-up argument would leave one count at 0 and another at
// 2.
TEST(PlatformThread, ArgumentReachesTheEntry) {
  Gate gates[4];
  PlatformThread* threads[4];
  for (int i = 0; i < 4; ++i) {
    gates[i].open = true;
    threads[i] = platformStartThread(returnAtOnce, &gates[i]);
    ASSERT_NE(threads[i], nullptr);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(platformWaitThread(threads[i], 5000));
    EXPECT_EQ(gates[i].runs, 1);
    EXPECT_TRUE(platformCloseThread(threads[i]));
  }
}

// Only the lower bound is checked, with 5 ms of slack for timer rounding, since load can stretch a
// sleep to any length.
TEST(PlatformSleep, SleepsAtLeastTheAskedTime) {
  auto start = std::chrono::steady_clock::now();
  platformSleep(50);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

}  // namespace
