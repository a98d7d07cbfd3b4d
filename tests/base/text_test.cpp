/*
 * Checks the conversions between UTF-16 strings, UTF-8 text and file name bytes, then ASCII case
 * handling, number parsing and markup escaping. Text conversion replaces what it cannot represent,
 * whereas file name conversion keeps lone surrogates and refuses malformed bytes.
 */
#include "base/text.h"

#include <gtest/gtest.h>

using namespace vt::base;

TEST(Text, Utf8RoundTripKeepsEveryPlane) {
  // The last character lies beyond 16 bits: it takes two units in the string and four bytes in
  // UTF-8.
  String s = u"abc \u00e4\u00f6\u00fc \u20ac \U0001F600";
  EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
  EXPECT_EQ(ToUtf8(u"\u00e4"), "\xc3\xa4");
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xf0\x9f\x98\x80");
}

TEST(Text, UnpairedSurrogatesBecomeReplacementInUtf8) {
  String lone_high = u"a";
  lone_high += char16_t(0xD800);
  lone_high += u"b";
  // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
  // one.
  EXPECT_EQ(ToUtf8(lone_high), "a\xef\xbf\xbd" "b");
  String lone_low(1, char16_t(0xDC00));
  EXPECT_EQ(ToUtf8(lone_low), "\xef\xbf\xbd");
  // Kept as read in UTF-16.
  EXPECT_EQ(lone_high.size(), 3u);
  EXPECT_EQ(lone_high[1], 0xD800);
}

TEST(Text, MalformedUtf8BecomesReplacement) {
  struct Case {
    std::string in;
    String out;
  } cases[] = {
      {"\xff", u"\ufffd"},
      {"\xc3", u"\ufffd"},                      // truncated
      {"\xc0\xaf", u"\ufffd\ufffd"},            // overlong
      {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},  // encoded surrogate
      {"a\xe2\x82", u"a\ufffd\ufffd"},
  };
  // In these rows each bad byte gives one replacement: C0 AF gives two and ED A0 80 gives three.
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.in), c.out) << c.in;
}

// A file name's bytes and its units convert both ways without loss; bytes that no name gives
// have no units at all.
TEST(Text, FileNamesKeepEveryUnitAndRefuseBytesNoNameGives) {
  // A lone surrogate is written in the three-byte form, so D800 becomes ED A0 80 and DC05 becomes
  // ED B0 85.
  struct Case {
    std::string bytes;
    String name;
  } round_trips[] = {
      {"plain \xc3\xa4 \xf0\x9f\x98\x80", u"plain \u00e4 \U0001F600"},
      {"\xed\xa0\x80" "a", String(1, char16_t(0xD800)) + u"a"},
      {"\xed\xa0\x81" "a", String(1, char16_t(0xD801)) + u"a"},
      {"b\xed\xb0\x85", u"b" + String(1, char16_t(0xDC05))},
      {"", u""},
  };
  for (const Case& c : round_trips) {
    EXPECT_EQ(ToFileName(c.name), c.bytes);
    String name;
    EXPECT_TRUE(FromFileName(c.bytes, name)) << c.bytes;
    EXPECT_EQ(name, c.name) << c.bytes;
  }
  // The fourth entry is a surrogate pair written as two three-byte forms. Its units already have a
  // four-byte form, so accepting it would give two byte sequences for one name. The last entry
  // encodes 110000 hex, one past the highest code point.
  for (std::string bytes : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80\xed\xb0\x80", "\xf4\x90\x80\x80"}) {
    String name;
    EXPECT_FALSE(FromFileName(bytes, name)) << bytes;
  }
}

TEST(Text, AsciiCaseLeavesOtherLettersAlone) {
  EXPECT_EQ(UpperCase(u"abc\u00e4z"), u"ABC\u00e4Z");
  EXPECT_EQ(LowerCase(u"ABC\u00c4Z"), u"abc\u00c4z");
  EXPECT_TRUE(SameText(u"Settings", u"sETTINGS"));
  EXPECT_FALSE(SameText(u"a", u"ab"));
  // Case is ignored here: compared by unit value, "b" would come after "B" and the result would be
  // positive.
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
}

TEST(Text, IntegerConversions) {
  struct Case {
    String in;
    std::optional<int64_t> out;
  } cases[] = {
      {u"42", 42},
      {u" -7 ", -7},
      {u"$1F", 31},
      {u"0x10", 16},
      {u"", std::nullopt},
      {u"12a", std::nullopt},
      {u"9223372036854775807", INT64_MAX},
      {u"9223372036854775808", std::nullopt},
      {u"-9223372036854775808", INT64_MIN},
      {u"$7FFFFFFFFFFFFFFF", INT64_MAX},
      {u"-$8000000000000000", INT64_MIN},
      {u"$FFFFFFFFFFFFFFFF", std::nullopt},
      {u"-0x8000000000000001", std::nullopt},
      {u"$10000000000000000", std::nullopt},
  };
  // A minus sign allows a magnitude one larger, so -$8000000000000000 is INT64_MIN. Hex digits are
  // not taken as a bit pattern: $FFFFFFFFFFFFFFFF is refused instead of becoming -1.
  for (const auto& c : cases) EXPECT_EQ(TryStrToInt(c.in), c.out) << ToUtf8(c.in);
  EXPECT_EQ(StrToIntDef(u"x", 8), 8);
  EXPECT_EQ(IntToStr(-12), u"-12");
  EXPECT_EQ(IntToHex(0x409, 4), u"0409");
}

TEST(Text, FloatConversions) {
  EXPECT_EQ(FloatToStr(1.5), u"1.5");
  EXPECT_EQ(TryStrToFloat(u"2.25"), 2.25);
  // Only ordinary numbers with a decimal point are accepted, so "nan" and a decimal comma both
  // give no value.
  EXPECT_EQ(TryStrToFloat(u"nan"), std::nullopt);
  EXPECT_EQ(TryStrToFloat(u"1,5"), std::nullopt);
}

TEST(Text, MarkupEscapeWritesEachSpecialCharacterOnce) {
  struct Case {
    std::string_view in, apostrophe, out;
  };
  const Case cases[] = {
      {"plain", "&apos;", "plain"},
      {"&amp;", "&apos;", "&amp;amp;"},
      {"<a href=\"x\">", "&#39;", "&lt;a href=&quot;x&quot;&gt;"},
      {"it's", "&apos;", "it&apos;s"},
      {"it's", "&#39;", "it&#39;s"},
      {std::string_view("a\0b", 3), "&apos;", std::string_view("a\0b", 3)},
  };
  // The input "&amp;" becomes "&amp;amp;": its own ampersand is escaped, and the one that this
  // adds is not escaped again.
  for (const auto& c : cases) EXPECT_EQ(MarkupEscape(c.in, c.apostrophe), c.out) << c.in;
}
