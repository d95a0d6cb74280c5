// Growth, copying and the record kinds of DynArray.
#include "core/dyn_array.h"

#include <gtest/gtest.h>

namespace {

struct Record {
  int kind = 0;
  DynArray<float> values;
};

TEST(DynArray, ConstructedWithThreeHasThreeZeros) {
  DynArray<float> a(3);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.capacity, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a[i], 0.0f);
  a.push(1.0f);
  EXPECT_EQ(a.capacity, 6u);
  EXPECT_EQ(a.count, 4u);
}

TEST(DynArray, RecordCopiesAreDeep) {
  DynArray<Record> records;
  Record r;
  r.values.push(2.0f);
  records.push(r);
  r.values[0] = 5.0f;
  for (int i = 0; i < 10; ++i) records.push(records[0]);
  EXPECT_EQ(records[10].values[0], 2.0f);
  DynArray<Record> copy(records);
  copy[0].values[0] = 9.0f;
  EXPECT_EQ(records[0].values[0], 2.0f);
}

}  // namespace
