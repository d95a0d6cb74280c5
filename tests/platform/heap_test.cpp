// heap_test.cpp — the process heap of the platform layer: zero-filled blocks and growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

// The range is half open, and an empty one counts as true; the first round of the reallocation
// test relies on that, with nothing yet to keep.
bool allBytesAre(const void* block, size_t begin, size_t end, unsigned char value) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = begin; i < end; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

TEST(PlatformHeap, AllocatedBlocksAreZeroFilled) {
  // 15 and 16 sit on either side of the alignment checked below, which must hold even for a single
  // byte.
  for (size_t bytes : {size_t(1), size_t(15), size_t(16), size_t(4096), size_t(1) << 20}) {
    void* block = platformHeapAlloc(bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_TRUE(allBytesAre(block, 0, bytes, 0)) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes;
    platformHeapFree(block);
  }
}

// A zero-byte request must give a real pointer, as null means refusal, and that pointer must be
// fit to grow.
TEST(PlatformHeap, ZeroByteBlockIsUsable) {
  void* block = platformHeapAlloc(0);
  ASSERT_NE(block, nullptr);
  block = platformHeapRealloc(block, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allBytesAre(block, 0, 8, 0));
  platformHeapFree(block);
}

// Each step writes its whole block; the growth of the next step must read back as zeros
// even where the underlying allocator reuses dirty memory.
TEST(PlatformHeap, ReallocationKeepsContentAndZeroFillsGrowth) {
  const size_t sizes[] = {8, 24, 100, 4096, 70000, 1 << 20};
  void* block = nullptr;
  size_t previous = 0;
  for (size_t bytes : sizes) {
    // The first round passes null and so allocates. At 24 bytes, bytes 0 to 7 must still be 0xAB
    // and bytes 8 to 23 zero, before all 24 are filled for the next round.
    block = platformHeapRealloc(block, bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_TRUE(allBytesAre(block, 0, previous, 0xAB)) << "content kept at " << bytes;
    EXPECT_TRUE(allBytesAre(block, previous, bytes, 0)) << "growth zero-filled at " << bytes;
    std::memset(block, 0xAB, bytes);
    previous = bytes;
  }
  platformHeapFree(block);
}

// Bytes 64 to 255 held 0xCD before the shrink. Growing must clear them, so the heap has to go by
// the size last asked for, not by the room the block once had.
TEST(PlatformHeap, ShrinkThenGrowZeroFillsTheRegainedBytes) {
  auto* block = static_cast<unsigned char*>(platformHeapAlloc(256));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xCD, 256);
  block = static_cast<unsigned char*>(platformHeapRealloc(block, 64));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allBytesAre(block, 0, 64, 0xCD));
  block = static_cast<unsigned char*>(platformHeapRealloc(block, 256));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allBytesAre(block, 0, 64, 0xCD));
  EXPECT_TRUE(allBytesAre(block, 64, 256, 0));
  platformHeapFree(block);
}

TEST(PlatformHeap, NullReallocationAllocates) {
  void* block = platformHeapRealloc(nullptr, 32);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(allBytesAre(block, 0, 32, 0));
  platformHeapFree(block);
}

TEST(PlatformHeap, RefusedRequestsReturnNullAndKeepTheBlock) {
  // Sizes this close to the top wrap when anything is added: SIZE_MAX - 8 plus 16 is 7, which
  // would turn a refusal into a tiny block.
  EXPECT_EQ(platformHeapAlloc(SIZE_MAX), nullptr);
  EXPECT_EQ(platformHeapAlloc(SIZE_MAX - 8), nullptr);
  // More than half of any address space, 32-bit (the Windows build) or 64-bit.
  EXPECT_EQ(platformHeapAlloc(SIZE_MAX / 2 + 1), nullptr);
  // The shift by 47 needs a 64-bit size_t.
  if constexpr (sizeof(size_t) == 8) {
    EXPECT_EQ(platformHeapAlloc((size_t(1) << 47) + 1), nullptr) << "more than any address space";
  }
  auto* block = static_cast<unsigned char*>(platformHeapAlloc(16));
  ASSERT_NE(block, nullptr);
  block[0] = 7;
  // The result is not stored in block: after a refusal the old pointer is still owned here, must
  // keep its content and has to be freed.
  EXPECT_EQ(platformHeapRealloc(block, SIZE_MAX), nullptr);
  EXPECT_EQ(platformHeapRealloc(block, SIZE_MAX / 2 + 1), nullptr);
  EXPECT_EQ(block[0], 7);
  platformHeapFree(block);
}

// There is nothing to expect; a crash is the failure.
TEST(PlatformHeap, FreeOfNullDoesNothing) { platformHeapFree(nullptr); }

}  // namespace
