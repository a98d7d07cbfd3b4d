#include "engine/text.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vt::engine
