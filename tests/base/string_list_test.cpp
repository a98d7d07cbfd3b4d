/*
 * Exercises StringList as a text container, an editable list with an object beside each string, a
 * sorted and searchable list, a set of name=value pairs and a text file. Text() serves in many
 * checks to compare the whole content and its order at once.
 */
#include "base/string_list.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/temp_dir.h"

using namespace vt::base;
using vt::test::TempDir;

namespace {

StringList Of(std::initializer_list<const char16_t*> items) {
  StringList list;
  for (const char16_t* s : items) list.Add(s);
  return list;
}

}  // namespace

// A line break ends a line and does not open an empty one after it: "a\r\n" counts 1 and "\n\n"
// counts 2. Joining ends the last line as well, so "a" comes back as "a\r\n".
TEST(StringList, TextSplitsAnyLineBreakAndJoinsWithCrLf) {
  struct Case {
    String text;
    int count;
    String joined;
  } cases[] = {
      {u"", 0, u""},
      {u"a", 1, u"a\r\n"},
      {u"a\r\nb\nc\rd", 4, u"a\r\nb\r\nc\r\nd\r\n"},
      {u"a\r\n", 1, u"a\r\n"},
      {u"\n\n", 2, u"\r\n\r\n"},
  };
  for (const auto& c : cases) {
    StringList list;
    list.SetText(c.text);
    EXPECT_EQ(list.Count(), c.count) << ToUtf8(c.text);
    EXPECT_EQ(list.Text(), c.joined) << ToUtf8(c.text);
  }
}

TEST(StringList, EditingKeepsObjectsWithTheirStrings) {
  int a, b, c;
  StringList list;
  list.Add(u"b", &b);
  list.Insert(0, u"a", &a);
  // An index equal to the count, here 2, appends. Deleting index 1 then removes "b" and moves "c"
  // with its object down to 1.
  list.Insert(2, u"c", &c);
  list.Delete(1);
  EXPECT_EQ(list.Text(), u"a\r\nc\r\n");
  EXPECT_EQ(list.Objects(1), &c);
  EXPECT_EQ(list.IndexOfObject(&a), 0);
  EXPECT_EQ(list.IndexOf(u"C"), 1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"C"), -1);
  EXPECT_THROW(list.Delete(2), Error);
  // Two items are left, so an insert may go up to index 2, while a delete may go up to 1.
  EXPECT_THROW(list.Insert(3, u"x"), Error);
  EXPECT_THROW(list[-1], Error);
}

TEST(StringList, SortIsStableCaseInsensitiveAndFindSearchesIt) {
  int one, two;
  StringList list = Of({u"beta", u"Alpha", u"gamma"});
  list.Add(u"ALPHA", &two);
  // "Alpha" and "ALPHA" compare equal, so their objects show that the sort kept the order in which
  // they were added.
  list.PutObject(1, &one);
  list.Sort();
  EXPECT_EQ(list.Text(), u"Alpha\r\nALPHA\r\nbeta\r\ngamma\r\n");
  EXPECT_EQ(list.Objects(0), &one);
  EXPECT_EQ(list.Objects(1), &two);
  int index = -1;
  EXPECT_TRUE(list.Find(u"BETA", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(u"delta", index));
  // After a failed search the index is where the text would belong: "delta" falls between "beta"
  // at 2 and "gamma" at 3.
  EXPECT_EQ(index, 3);
}

TEST(StringList, CustomSortSeesTheListByIndex) {
  StringList list = Of({u"", u"/media/b", u"/media/a"});
  // Empty names last, the rest in order: the volume list's rule.
  list.CustomSort([](const StringList& l, int a, int b) {
    // When just one of the two is empty, a positive result puts it behind the other.
    if (l[a].empty() != l[b].empty()) return l[a].empty() ? 1 : -1;
    return CompareText(l[a], l[b]);
  });
  EXPECT_EQ(list.Text(), u"/media/a\r\n/media/b\r\n\r\n");
}

TEST(StringList, NameValuePairs) {
  StringList list = Of({u"product_ver=2.26.131", u"no separator", u"Gu_ID=a=b", u"gu_id=second"});
  EXPECT_EQ(list.Names(0), u"product_ver");
  EXPECT_EQ(list.Names(1), u"");
  // The split is at the first "=", so the value may contain more of them.
  EXPECT_EQ(list.ValueFromIndex(2), u"a=b");
  // Names match without regard to case and the first match wins, which leaves "gu_id=second"
  // unreachable by name.
  EXPECT_EQ(list.IndexOfName(u"GU_ID"), 2);
  EXPECT_EQ(list.Values(u"gu_id"), u"a=b");
  EXPECT_EQ(list.Values(u"missing"), u"");
  EXPECT_EQ(list.IndexOfName(u"no separator"), -1);
}

TEST(StringList, FilesAreUtf8AndAByteOrderMarkIsHonoured) {
  TempDir dir;
  StringList list = Of({u"[VerInfo]", u"Build=131 \u00e4"});
  list.SaveToFile(dir.UPath("out.ini"));
  EXPECT_EQ(dir.Read("out.ini"), "[VerInfo]\r\nBuild=131 \xC3\xA4\r\n");
  // FE FF marks big-endian UTF-16, followed by three two-byte units. The explicit length 8 is
  // needed because the bytes contain zeros.
  dir.Write("be.txt", std::string("\xFE\xFF\0x\0\n\0y", 8));
  list.LoadFromFile(dir.UPath("be.txt"));
  EXPECT_EQ(list.Text(), u"x\r\ny\r\n");
  EXPECT_THROW(list.LoadFromFile(dir.UPath("missing.txt")), Error);
}
