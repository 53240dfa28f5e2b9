// The sums of an index's entries: an entry with an empty key column (a damaged row's NULL or
// zero-length column) counts as one of its own.
#include "platform/files/key_entries.h"

#include <gtest/gtest.h>

#include <string_view>

namespace files {
namespace {

uint64_t SumOf(std::string_view column, int64_t id) {
  EntrySum sum;
  sum.Add(column, id);
  EXPECT_EQ(sum.count, 1);
  return sum.sum;
}

TEST(EntrySumTest, AnEmptyColumnIsAnEntryOfItsOwn) {
  const uint64_t empty = SumOf(std::string_view(), 4);  // what SQLite gives for NULL
  EXPECT_EQ(SumOf(std::string_view(""), 4), empty);
  EXPECT_NE(SumOf(std::string_view("\0", 1), 4), empty);
  EXPECT_NE(SumOf(std::string_view("\0\0\0\0\0\0\0\4", 8), 4), empty);
  EXPECT_NE(SumOf(std::string_view(), 5), empty);
}

}  // namespace
}  // namespace files
