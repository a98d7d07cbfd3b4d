#include "engine/text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vt::engine {
namespace {

TEST(TextPoolTest, KeepsEveryLengthAndUnpairedSurrogates) {
  TextPool pool;
  const base::String cases[] = {
      u"a",
      u"Zone.Identifier",
      base::String(u"x\xD800y"),
      base::String(0x7FFF, u'q'),
      base::String(0x8000, u'r'),
      base::String(70000, u's'),
      base::String(40000, u't'),
  };
  std::vector<Text> made;
  for (const auto& s : cases) made.push_back(pool.Make(s));
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i].View(), cases[i]) << i;
  EXPECT_TRUE(pool.Make(u"").Empty());
  EXPECT_EQ(Text().View(), u"");
}

// Pools take their blocks from one range and give them back when cleared: a later pool reuses
// them, and texts of pools that live side by side never mix.
TEST(TextPoolTest, PoolsShareTheRangeAndReuseClearedBlocks) {
  auto name = [](int pool, int i) {
    return base::String(u"p") + char16_t(u'0' + pool) + u"-" + base::FromUtf8(std::to_string(i));
  };
  constexpr int kTexts = 60000;  // several blocks
  for (int round = 0; round < 3; ++round) {
    TextPool a, b;
    std::vector<Text> in_a, in_b;
    for (int i = 0; i < kTexts; ++i) {
      in_a.push_back(a.Make(name(0, i)));
      in_b.push_back(b.Make(name(1, i)));
    }
    for (int i = 0; i < kTexts; ++i) {
      ASSERT_EQ(in_a[i].View(), name(0, i)) << round << " " << i;
      ASSERT_EQ(in_b[i].View(), name(1, i)) << round << " " << i;
    }
    EXPECT_FALSE(in_a[7].SameStorage(in_b[7]));
    a.Clear();
    Text again = a.Make(u"after clearing");
    EXPECT_EQ(again.View(), u"after clearing");
    EXPECT_EQ(in_b.back().View(), name(1, kTexts - 1));
  }
}

// A reservation is an estimate from what the volume states: more than the range can give
// leaves the pool to grow as it goes, and the scan goes on.
TEST(TextPoolTest, AReservationTheRangeCannotHoldIsOnlySkipped) {
  TextPool pool;
  EXPECT_NO_THROW(pool.Reserve(size_t(1) << 40));  // 2 TiB of code units
  EXPECT_EQ(pool.Make(u"still made").View(), u"still made");
}

// Volumes scanned at once fill their pools on their own threads.
TEST(TextPoolThreadedTest, PoolsOnThreadsTakeBlocksSafely) {
  constexpr int kThreads = 4, kTexts = 40000;
  std::vector<std::thread> threads;
  std::vector<int> wrong(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &wrong] {
      TextPool pool;
      std::vector<Text> made;
      for (int i = 0; i < kTexts; ++i)
        made.push_back(pool.Make(base::String(size_t(1 + i % 300), char16_t(u'a' + t))));
      for (int i = 0; i < kTexts; ++i)
        wrong[t] += made[i].View() != base::String(size_t(1 + i % 300), char16_t(u'a' + t));
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace
}  // namespace vt::engine
