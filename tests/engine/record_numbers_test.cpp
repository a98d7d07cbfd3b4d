#include "engine/record_numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt::engine {
namespace {

// Numbers spread over many 64-number words, with gaps of whole words and neighbours in one word.
TEST(RecordNumbersTest, FindsTheOrderOfEveryNumberAdded) {
  const std::vector<uint64_t> added = {0, 1, 5, 63, 64, 65, 127, 300, 301, 4000, 4095, 4096, 9999};
  RecordNumbers numbers;
  numbers.Reset(10000);
  for (uint64_t n : added) {
    ASSERT_TRUE(numbers.CanAdd(n)) << n;
    numbers.Add(n);
  }
  EXPECT_EQ(numbers.Added(), added.size());
  size_t k = 0;
  for (uint64_t n = 0; n < 10050; ++n) {
    bool stored = k < added.size() && added[k] == n;
    std::optional<uint64_t> at = numbers.Find(n);
    ASSERT_EQ(at.has_value(), stored) << n;
    if (stored) {
      EXPECT_EQ(*at, k) << n;
      ++k;
    }
  }
}

TEST(RecordNumbersTest, TakesNumbersOnlyInOrderAndBelowTheCount) {
  RecordNumbers numbers;
  numbers.Reset(100);
  EXPECT_FALSE(numbers.CanAdd(100));
  EXPECT_TRUE(numbers.CanAdd(0));
  numbers.Add(7);
  EXPECT_FALSE(numbers.CanAdd(7));  // stored already
  EXPECT_FALSE(numbers.CanAdd(3));  // before the last
  EXPECT_TRUE(numbers.CanAdd(8));
  numbers.Reset(100);
  EXPECT_FALSE(numbers.Find(7));
  EXPECT_TRUE(numbers.CanAdd(3));
}

}  // namespace
}  // namespace vt::engine
