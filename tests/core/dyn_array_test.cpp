// Growth, copying and the record kinds of DynArray.
#include "core/dyn_array.h"

#include <gtest/gtest.h>

namespace {

// A record kind that owns a nested array, like tracks, keys and parameter descriptors.
struct Record {
  int kind = 0;
  DynArray<float> values;
};

struct TwentyBytes {
  uint32_t words[5];
};

TEST(DynArray, ConstructedWithThreeHasThreeZeros) {
  DynArray<float> a(3);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.capacity, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a[i], 0.0f);
  a.push(1.0f);
  EXPECT_EQ(a.capacity, 6u);
  EXPECT_EQ(a.count, 4u);
  EXPECT_EQ(a[3], 1.0f);
}

TEST(DynArray, GrowsWhenCountPlusOneReachesCapacity) {
  DynArray<int> a;
  EXPECT_EQ(a.capacity, 1u);
  EXPECT_NE(a.items, nullptr);
  const uint32_t expected[] = {2, 4, 4, 8, 8, 8, 8, 16, 16};
  for (uint32_t i = 0; i < 9; ++i) {
    a.push(static_cast<int>(i * 10));
    EXPECT_EQ(a.capacity, expected[i]) << "after push " << i + 1;
    EXPECT_LT(a.count, a.capacity);
  }
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(a[i], static_cast<int>(i * 10));
}

TEST(DynArray, PushOfOwnElementSurvivesGrowth) {
  DynArray<Record> records;
  Record r;
  r.values.push(2.0f);
  records.push(r);
  for (int i = 0; i < 10; ++i) records.push(records[0]);
  EXPECT_EQ(records.count, 11u);
  EXPECT_EQ(records[10].values.count, 1u);
  EXPECT_EQ(records[10].values[0], 2.0f);
}

TEST(DynArray, RecordCopiesAreDeep) {
  DynArray<Record> records;
  Record r;
  r.kind = 7;
  r.values.push(2.0f);
  records.push(r);
  r.values[0] = 5.0f;
  EXPECT_EQ(records[0].values[0], 2.0f);

  DynArray<Record> copy(records);
  // Constructed with capacity 1, the copy then grows on its first push, as every array does.
  EXPECT_EQ(copy.count, 1u);
  EXPECT_EQ(copy.capacity, 2u);
  copy[0].values[0] = 9.0f;
  EXPECT_EQ(records[0].values[0], 2.0f);
  EXPECT_EQ(copy[0].kind, 7);
  // A fresh record slot is in its default state with an empty array of its own.
  DynArray<Record> fresh(2);
  EXPECT_EQ(fresh[1].kind, 0);
  EXPECT_EQ(fresh[1].values.count, 0u);
  EXPECT_EQ(fresh[1].values.capacity, 1u);
}

TEST(DynArray, AssignResetAndSelfAssignment) {
  DynArray<float> a;
  for (int i = 0; i < 5; ++i) a.push(static_cast<float>(i));
  float* block = a.items;
  a.assign(a);
  EXPECT_EQ(a.items, block);
  EXPECT_EQ(a.count, 5u);
  EXPECT_EQ(a[4], 4.0f);

  DynArray<float> b(2);
  b.assign(a);
  EXPECT_EQ(b.count, 5u);
  EXPECT_EQ(b[3], 3.0f);
  b.assign(DynArray<float>());
  EXPECT_EQ(b.count, 0u);

  a.reset();
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.capacity, 1u);
  a.push(8.0f);
  EXPECT_EQ(a[0], 8.0f);
}

TEST(DynArray, ReserveKeepsElementsAndNeverShrinks) {
  DynArray<int> a;
  a.push(3);
  a.reserve(100);
  EXPECT_EQ(a.capacity, 100u);
  EXPECT_EQ(a[0], 3);
  EXPECT_EQ(a[99], 0);
  a.reserve(10);
  EXPECT_EQ(a.capacity, 100u);
}

TEST(DynArrayDeathTest, ReservationPastThirtyTwoBitsIsRefused) {
  static_assert(sizeof(TwentyBytes) == 20);
  EXPECT_EXIT(
      {
        DynArray<float> a;
        a.reserve(1u << 30);
      },
      testing::ExitedWithCode(1), "array of 1073741824 elements of 4 bytes would pass 4 GiB");
  EXPECT_EXIT(
      {
        DynArray<TwentyBytes> a;
        a.reserve(214748365);
      },
      testing::ExitedWithCode(1), "would pass 4 GiB");
}

// 2^31 one-byte slots are a 2 GiB block, within the limit; doubling them asks for 2^32
// elements, which is refused like any reservation past 32 bits. The array is given that
// capacity on paper: the refusal comes before the block is touched.
TEST(DynArrayDeathTest, DoublingPastThirtyTwoBitsOfOneByteSlotsIsRefused) {
  EXPECT_EXIT(
      {
        DynArray<uint8_t> a;
        a.capacity = 1u << 31;
        a.count = a.capacity - 1;
        a.push(1);
      },
      testing::ExitedWithCode(1), "array of 4294967296 elements of 1 bytes would pass 4 GiB");
}

}  // namespace
