/*
 * Pins the behaviour of the string and path helpers, with typed tests running the shared templates
 * on both char and char16_t. Positions are 1-based and 0 means not found, except in ScanBuffer,
 * which returns 0-based offsets and -1. Searches that take a start and an end run backwards when
 * the start is the larger. Case folding follows a single-byte table, and the wide tests at the end
 * cover what happens from U+0100 up.
 */
#include "crash/core/qel_strings.h"

#include <gtest/gtest.h>

#include "crash/core/qel_paths.h"

namespace vt::crash {
namespace {

// The string routines are one template over the character type; each case runs on both.
template <class C>
Str<C> S(const char* ascii) {
  // The step through uint8_t matters where char is signed: without it "\xC4" would widen to 0xFFC4
  // instead of 0x00C4 and the wide runs would test other characters.
  Str<C> s;
  for (const char* p = ascii; *p != 0; ++p) s.push_back(static_cast<C>(static_cast<uint8_t>(*p)));
  return s;
}

template <class C>
class StringTwins : public ::testing::Test {};
using CharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(StringTwins, CharTypes);

TYPED_TEST(StringTwins, StripsBlanksFromBothEnds) {
  using C = TypeParam;
  // Control characters such as \x01 count as blanks here, and the blank between "ab" and "c" has
  // to survive.
  Str<C> s = S<C>(" \t\x01 ab c \r\n");
  StripBlanks<C>(s);
  EXPECT_EQ(s, S<C>("ab c"));
  Str<C> blank = S<C>(" \t ");
  StripBlanks<C>(blank);
  EXPECT_TRUE(blank.empty());
}

TYPED_TEST(StringTwins, RangesOfAString) {
  using C = TypeParam;
  // The arguments are a 1-based start and a count: three characters from position 2 are "bcd",
  // which leaves "aef". A count past the end is clipped, and a start of 0 leaves the text alone.
  EXPECT_EQ(WithoutRange<C>(S<C>("abcdef"), 2, 3), S<C>("aef"));
  EXPECT_EQ(WithoutRange<C>(S<C>("abcdef"), 5, 9), S<C>("abcd"));
  EXPECT_EQ(WithoutRange<C>(S<C>("abc"), 0, 1), S<C>("abc"));
  Str<C> s = S<C>("abcdef");
  // Each call works on the result of the one before: "bcd", then "d" from position 3, then
  // nothing, because "d" has no position 2.
  CutToRange<C>(s, 2, 3);
  EXPECT_EQ(s, S<C>("bcd"));
  CutToRange<C>(s, 3, 10);
  EXPECT_EQ(s, S<C>("d"));
  CutToRange<C>(s, 2, 1);
  EXPECT_EQ(s, S<C>(""));
}

TYPED_TEST(StringTwins, SwapSubstringCases) {
  using C = TypeParam;
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    bool rescan;
    bool no_case;
    const char* want;
    bool found;
  };
  // With rescan, the result of a swap is searched again, so five blanks shrink to one. Without it
  // they are taken as two pairs and a single, which leaves three.
  const Case cases[] = {
      {"xABxab", "ab", "c", false, true, "xcxc", true},
      {"xABxab", "ab", "c", false, false, "xABxc", true},
      {"a     b  c", "  ", " ", true, false, "a b c", true},
      {"a     b", "  ", " ", false, false, "a   b", true},
      {"aaa", "a", "aa", true, false, "aaaaaa", true},  // holds itself: no endless re-scan
      {"abc", "x", "y", false, false, "abc", false},
      {"abab", "ab", "abc", false, false, "abcabc", true},
      {"", "a", "b", false, false, "", false},
  };
  for (const Case& c : cases) {
    Str<C> s = S<C>(c.text);
    EXPECT_EQ(SwapSubstringIn<C>(s, S<C>(c.from), S<C>(c.to), c.rescan, c.no_case), c.found)
        << c.text;
    EXPECT_EQ(s, S<C>(c.want)) << c.text;
  }
}

// A match must lie wholly inside the range, searching forwards and backwards alike.
TYPED_TEST(StringTwins, RangeSearchKeepsMatchesInsideTheRange) {
  using C = TypeParam;
  struct Case {
    const char* text;
    const char* sub;
    size_t start, end;
    bool no_case;
    size_t want;
  };
  // Order matters: from 1 to 6 finds the first "bc" at 2, and from 6 to 1 finds the last at 5. An
  // empty search text is never found, and bounds beyond the string are clipped.
  const Case cases[] = {
      {"abcabc", "bc", 1, 6, false, 2},
      {"abcabc", "bc", 6, 1, false, 5},
      {"abcabc", "bc", 3, 6, false, 5},
      {"abcabc", "bc", 5, 2, false, 2},  // "bc" at 5 ends at 6, outside [2, 5]
      {"abcabc", "bc", 5, 3, false, 0},
      {"abcabc", "bc", 1, 2, false, 0},  // would end at 3
      {"abcabc", "bc", 2, 3, false, 2},
      {"abcabc", "bc", 0, 6, false, 0},
      {"abcabc", "bc", 6, 0, false, 0},
      {"abcabc", "bc", 1, 99, false, 2},  // clipped to the string
      {"abcabc", "bc", 99, 1, false, 5},
      {"xABxab", "ab", 1, 6, true, 2},
      {"xABxab", "ab", 6, 1, true, 5},
      {"xABxab", "ab", 1, 6, false, 5},
      {"abc", "", 1, 3, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSubstringIn<C>(S<C>(c.text), S<C>(c.sub), c.start, c.end, c.no_case), c.want)
        << c.text << " " << c.sub << " " << c.start << ".." << c.end;
  }
}

TYPED_TEST(StringTwins, ScanBufferCountsZeroTerminatedTexts) {
  using C = TypeParam;
  const Str<C> text = S<C>("hello world");
  const Str<C> sub = S<C>("o");
  // A length of 0 makes the routine count up to the terminating zero. In "hello world" the letter
  // "o" sits at offsets 4 and 7, so forwards gives 4, backwards gives 7, and 5 to 6 gives -1.
  EXPECT_EQ(ScanBuffer<C>(sub.c_str(), 0, text.c_str(), 0, 0, 100, false), 4);
  EXPECT_EQ(ScanBuffer<C>(sub.c_str(), 0, text.c_str(), 0, 100, 0, false), 7);
  EXPECT_EQ(ScanBuffer<C>(sub.c_str(), 0, text.c_str(), 0, 5, 6, false), -1);
  const Str<C> empty;
  EXPECT_EQ(ScanBuffer<C>(empty.c_str(), 0, text.c_str(), 0, 0, 10, false), -1);
}

TYPED_TEST(StringTwins, PrefixesAndLists) {
  using C = TypeParam;
  EXPECT_TRUE(HasPrefixIn<C>(S<C>("abc"), S<C>(""), false));
  EXPECT_FALSE(HasPrefixIn<C>(S<C>("ab"), S<C>("abc"), false));
  EXPECT_TRUE(HasPrefixIn<C>(S<C>("ABc"), S<C>("ab"), true));
  // A trailing separator opens one more, empty item, yet an empty text has no items at all. ItemAt
  // returns the same empty text for empty item 3 and missing item 4, so callers need ItemCount to
  // tell them apart.
  EXPECT_EQ(ItemCount<C>(S<C>("a|b|"), C('|')), 3u);
  EXPECT_EQ(ItemCount<C>(S<C>(""), C('|')), 0u);
  EXPECT_EQ(ItemAt<C>(S<C>("a|b|"), C('|'), 3), S<C>(""));
  EXPECT_EQ(ItemAt<C>(S<C>("a|b|"), C('|'), 2), S<C>("b"));
  EXPECT_EQ(ItemAt<C>(S<C>("a|b|"), C('|'), 4), S<C>(""));
  EXPECT_TRUE(ListHasItemIn<C>(S<C>("ab;cd"), S<C>("cd"), C(';'), false));
  EXPECT_FALSE(ListHasItemIn<C>(S<C>("ab;cde"), S<C>("cd"), C(';'), false));
  EXPECT_TRUE(ListHasItemIn<C>(S<C>("ab;CD"), S<C>("cd"), C(';'), true));
  Str<C> list = S<C>(" a , ,b ;");
  // Items are trimmed and empty ones dropped. Only the given separator splits, so "b ;" stays one
  // item with its inner blank.
  TidySeparatedList<C>(list, C(','));
  EXPECT_EQ(list, S<C>("a,b ;"));
}

TYPED_TEST(StringTwins, CaseFoldsThroughTheCodePageTable) {
  using C = TypeParam;
  // The literals are split because a hex escape would otherwise take the following "e" as another
  // digit.
  EXPECT_TRUE(EqualsNoCase<C>(S<C>("Stra\xC4" "e\x8A"), S<C>("stra\xE4" "e\x9A")));
  EXPECT_TRUE(EqualsNoCase<C>(S<C>("\x9F"), S<C>("\xFF")));
  // These two codes differ by 0x20 just as the letter pairs do, but they are signs and must not
  // fold together.
  EXPECT_FALSE(EqualsNoCase<C>(S<C>("\xD7"), S<C>("\xF7")));  // the multiplication sign
  // Upper and Lower convert a to z and the umlauts but leave the accented \xE9 and \xC9 as they
  // are.
  EXPECT_EQ(Upper<C>(S<C>("a\xE4\xF6\xFC\xE9z")), S<C>("A\xC4\xD6\xDC\xE9Z"));
  EXPECT_EQ(Lower<C>(S<C>("A\xC4\xD6\xDC\xC9Z")), S<C>("a\xE4\xF6\xFC\xC9z"));
}

TYPED_TEST(StringTwins, FindsCharactersBySet) {
  using C = TypeParam;
  const Str<C> s = S<C>("  ab  ");
  // The last argument says whether the character must be in the set or outside it. The text
  // characters are at 3 and 4, so forwards gives 3 and backwards gives 4.
  EXPECT_EQ((FindCharBySet<C>(s, TextSet(), 1, 6, true)), 3u);
  EXPECT_EQ((FindCharBySet<C>(s, TextSet(), 6, 1, true)), 4u);
  EXPECT_EQ((FindCharBySet<C>(s, BlankSet(), 3, 6, false)), 3u);
  EXPECT_EQ((FindCharBySet<C>(s, TextSet(), 5, 6, true)), 0u);
}

TEST(StringW, CharactersFrom256UpAreOutsideEverySetAndFold) {
  EXPECT_FALSE(InSet(TextSet(), u'\u0100'));
  EXPECT_EQ(FoldCharW(u'\u0100'), u'\u0100');
  EXPECT_FALSE(EqualsNoCaseW(u"\u0100", u"\u0001"));
  EXPECT_LT(CompareNoCaseW(u"ABC", u"abd"), 0);
  EXPECT_EQ(CompareNoCaseW(u"ABC", u"abc"), 0);
  EXPECT_GT(CompareNoCaseW(u"abcd", u"ABC"), 0);
  std::u16string s = u"a\u0100b\u0100";
  EXPECT_TRUE(RemoveCharW(s, u'\u0100'));
  EXPECT_EQ(s, u"ab");
  EXPECT_FALSE(RemoveCharW(s, u'x'));
}

TEST(StringW, RightCharsAndSigns) {
  EXPECT_EQ(RightChars(u"abcdef", 2), u"ef");
  EXPECT_EQ(RightChars(u"ab", 5), u"ab");
  EXPECT_EQ(SignChar(true), u'+');
  EXPECT_EQ(SignChar(false), u'-');
  std::u16string s = u"a-b-c";
  EXPECT_TRUE(RemoveSubstringW(s, u"-"));
  EXPECT_EQ(s, u"abc");
  std::u16string t = u"a\x01" u"b c";
  EXPECT_TRUE(RemoveCharsInSetW(t, BlankSet()));
  EXPECT_EQ(t, u"abc");
}

TEST(StringW, Utf8RoundTripKeepsSurrogatePairs) {
  // The last character takes two char16_t units but one four-byte UTF-8 sequence, so the units
  // must be converted as a pair.
  const std::u16string text = u"a\u00e9\u20ac\U0001F600";
  const std::string utf8 = WideToUtf8Str(text);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8StrToWide(utf8), text);
}

TEST(StringA, UnmaskIsItsOwnInverseAndLowBytesStopAtNul) {
  EXPECT_EQ(UnmaskStr(UnmaskStr("kernel")), "kernel");
  // Without this check a routine that changes nothing would also pass the round trip.
  EXPECT_NE(UnmaskStr("kernel"), "kernel");
  // U+0142 has the low byte 0x42, which is "B". The explicit length of 5 carries the zero and the
  // "C" in, and the copy stops at the zero.
  EXPECT_EQ(WideLowBytesToAnsi(std::u16string(u"A\u0142B\0C", 5)), std::string("A\x42" "B"));
}

TEST(StringW, IdentifierNames) {
  // Below U+0100 the u umlaut is refused, while U+0101 is accepted as a first letter. The flag
  // allows dots between parts.
  EXPECT_TRUE(IsIdentifierName<char16_t>(u"_a1", false));
  EXPECT_FALSE(IsIdentifierName<char16_t>(u"\u00fc", false));
  EXPECT_TRUE(IsIdentifierName<char16_t>(u"\u0101x", false));
  EXPECT_FALSE(IsIdentifierName<char16_t>(u"1a", false));
  EXPECT_FALSE(IsIdentifierName<char16_t>(u"a.b", false));
  EXPECT_TRUE(IsIdentifierName<char16_t>(u"a.b", true));
}

TEST(Paths, PartsOfAPath) {
  struct Case {
    std::u16string path, name, folder, ext, drive;
  };
  // Where there is no drive or share, the wide DriveOfPathW hands back the whole path. The dot in
  // ".cfg" belongs to a folder, so "app" has no extension.
  const Case cases[] = {
      {u"/home/u/f.txt", u"f.txt", u"/home/u/", u".txt", u"/home/u/f.txt"},
      {u"f", u"f", u"", u"", u"f"},
      {u"/home/u/.cfg/app", u"app", u"/home/u/.cfg/", u"", u"/home/u/.cfg/app"},
      {u"//srv/share/dir/f.txt", u"f.txt", u"//srv/share/dir/", u".txt", u"//srv/share/"},
      {u"//srv/share", u"share", u"//srv/", u"", u"//srv/share/"},
      {u"C:/x/y", u"y", u"C:/x/", u"", u"C:/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameOfPath<char16_t>(c.path), c.name);
    EXPECT_EQ(PathOfFileName<char16_t>(c.path), c.folder);
    EXPECT_EQ(ExtOfFileName<char16_t>(c.path), c.ext);
    EXPECT_EQ(DriveOfPathW(c.path), c.drive);
  }
  // The narrow form differs from the wide one: it returns an empty text when there is no drive,
  // and adds no slash after a share.
  EXPECT_EQ(DriveOfPathA("rel/x"), "");
  EXPECT_EQ(DriveOfPathA("//srv/share"), "//srv/share");
  EXPECT_EQ(DriveOfPathA("C:/x/y"), "C:/");
}

}  // namespace
}  // namespace vt::crash
