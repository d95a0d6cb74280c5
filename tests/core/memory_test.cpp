// Heap blocks, the byte primitives and the zero-filling new.
#include "core/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace {

// Fixes the contracts of the heap and byte functions on small local buffers and blocks, including
// their results for zero lengths, null pointers and refused requests. Comparison takes bytes as
// signed, so 0x80 sorts below 0x7F. The heap tests dirty a block before growing or releasing it,
// so that stale bytes would show up as a failed zero check.
TEST(Memory, CompareTreatsBytesAsSigned) {
  struct Case {
    uint8_t a, b;
    int expected;
  };
  const Case cases[] = {
      {0x7F, 0x80, 1},                                       // 127 against −128
      {0x80, 0x7F, -1}, {0x01, 0x02, -1}, {0xFF, 0x00, -1},  // −1 against 0
      {0x42, 0x42, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memCompare(&c.a, &c.b, 1), c.expected) << std::hex << int(c.a) << " vs " << int(c.b);
  }
}

TEST(Memory, CompareReadsNothingForZeroBytesAndGoesPastZeros) {
  EXPECT_EQ(memCompare(nullptr, nullptr, 0), 0);
  const char a[] = {'a', 0, 'b'};
  const char b[] = {'a', 0, 'c'};
  EXPECT_EQ(memCompare(a, b, 3), -1);
}

TEST(Memory, FillStoresTheLowByteAndStopsAtN) {
  uint8_t block[11];
  for (uint8_t& byte : block) byte = 0x11;
  // Only the low byte of 0x1AB is stored, so the seven bytes become 0xAB.
  EXPECT_EQ(memFill(block, 0x1AB, 7), block);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(block[i], 0xAB) << i;
  for (int i = 7; i < 11; ++i) EXPECT_EQ(block[i], 0x11) << i;
  memFill(block, 0, 0);
  EXPECT_EQ(block[0], 0xAB);
}

TEST(Memory, CopyMovesForwardByteByByte) {
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An overlapping forward copy repeats the first byte: the documented one-byte-at-a-time order.
  memCopy(block + 1, block, 4);
  const uint8_t expected[8] = {1, 1, 1, 1, 1, 6, 7, 8};
  EXPECT_EQ(memCompare(block, expected, 8), 0);
}

TEST(Memory, AllocReallocAndNewAreZeroFilled) {
  auto* fresh = static_cast<uint8_t*>(memRealloc(nullptr, 32));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(fresh[i], 0);
  memFill(fresh, 0xFF, 32);
  // Growing keeps the old 32 bytes and zeroes what is added; the old pointer must not be used
  // afterwards.
  auto* grown = static_cast<uint8_t*>(memRealloc(fresh, 4096));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(grown[i], 0xFF);
  for (int i = 32; i < 4096; ++i) ASSERT_EQ(grown[i], 0) << i;
  memFree(grown);
  memFree(nullptr);

  for (int round = 0; round < 4; ++round) {
    auto* block = static_cast<uint8_t*>(::operator new(256));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(block[i], 0);
    memFill(block, 0x5A, 256);  // dirty it so that a reused block would show
    ::operator delete(block);
  }
}

TEST(Memory, StringLengthCountsBytesBeforeTheZero) {
  EXPECT_EQ(stringLength(""), 0u);
  EXPECT_EQ(stringLength("watched best in FULLQZ"), 22u);
}

TEST(MemoryDeathTest, RefusedBlockStopsWithAMessage) {
  // EXPECT_EXIT runs its statement in a child process, so the exit with code 1 does not end the
  // test run; memTryAlloc reports the same refusal with null.
  EXPECT_EXIT(memAlloc(SIZE_MAX / 2), testing::ExitedWithCode(1), "heap refused a block of [0-9]+ bytes");
  EXPECT_EQ(memTryAlloc(SIZE_MAX / 2), nullptr);
}

TEST(MemoryDeathTest, RefusedGrowthAndRefusedNewStopWithAMessage) {
  void* block = memAlloc(16);
  EXPECT_EXIT(memRealloc(block, SIZE_MAX / 2), testing::ExitedWithCode(1),
              "heap refused to grow a block to [0-9]+ bytes");
  // A refused try leaves the block with its owner, which still has to free it.
  EXPECT_EQ(memTryRealloc(block, SIZE_MAX / 2), nullptr);
  memFree(block);
  EXPECT_EXIT(memFree(::operator new(SIZE_MAX / 2)), testing::ExitedWithCode(1),
              "heap refused a block of [0-9]+ bytes");
}

}  // namespace
